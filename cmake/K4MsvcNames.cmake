# Writes the module definition that exports each entry point of a 32-bit DLL as `_name@N`, the
# form MSVC gives __stdcall functions, from the symbols that the compiler made for them.
#   cmake -DNM=nm -DOBJECTS=a.obj;b.obj -DNAMES=entry;... -DOUTPUT=file.def -P K4MsvcNames.cmake
execute_process(COMMAND ${NM} --defined-only ${OBJECTS} OUTPUT_VARIABLE symbols
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${NM} could not read ${OBJECTS}")
endif()
set(definition "EXPORTS\n")
foreach(name IN LISTS NAMES)
    # The object's symbol of a __stdcall function is _name@N: the C prefix and the decoration.
    if(NOT symbols MATCHES " T _${name}@([0-9]+)\n")
        message(FATAL_ERROR "no __stdcall symbol for ${name} in ${OBJECTS}")
    endif()
    string(APPEND definition "    _${name}@${CMAKE_MATCH_1} = ${name}@${CMAKE_MATCH_1}\n")
endforeach()
file(WRITE ${OUTPUT} "${definition}")
