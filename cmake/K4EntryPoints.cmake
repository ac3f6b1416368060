# The names of the library's entry points, read from their one description, for the lists that
# a linker needs (the shared library's version script, a Windows module definition).
set(K4_ENTRY_POINTS_DEF ${PROJECT_SOURCE_DIR}/library/entries/EntryPoints.def)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${K4_ENTRY_POINTS_DEF})
file(STRINGS ${K4_ENTRY_POINTS_DEF} k4_entry_lines REGEX "^K4_ENTRY\\(")
set(K4_ENTRY_POINT_NAMES "")
foreach(line IN LISTS k4_entry_lines)
    string(REGEX REPLACE "^K4_ENTRY\\(([A-Za-z0-9_]+),.*" "\\1" name "${line}")
    list(APPEND K4_ENTRY_POINT_NAMES ${name})
endforeach()
if(NOT K4_ENTRY_POINT_NAMES)
    message(FATAL_ERROR "${K4_ENTRY_POINTS_DEF}: no entry point read")
endif()
# The names as read here, for the compiler to hold against the description itself
# (EntryPoints.cpp): a line that this reading misses stops the build.
list(JOIN K4_ENTRY_POINT_NAMES "\",\n    \"" k4_entry_names)
set(K4_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${K4_GENERATED_DIR}/K4EntryPointNames.inc
     CONTENT "// Made by cmake/K4EntryPoints.cmake from EntryPoints.def.\n    \"${k4_entry_names}\",\n")

# k4_export_entry_points(target [PLAIN|MINGW|MSVC]): makes exactly the entry points leave a
# shared library that defines them (with VELMORA6_BUILDING); the standard library's template
# instances made inside it stay local. On 32-bit Windows the form says by which names they
# leave it: PLAIN (the default) by their plain names, as the real DLL's do; MINGW as `name@N`,
# as MinGW leaves __stdcall functions without --kill-at; MSVC as `_name@N`, as MSVC does. The
# other targets decorate nothing: every form is plain there.
function(k4_export_entry_points target)
    set(form PLAIN)
    if(ARGC GREATER 1)
        string(TOUPPER ${ARGV1} form)
    endif()
    if(NOT form MATCHES "^(PLAIN|MINGW|MSVC)$")
        message(FATAL_ERROR "k4_export_entry_points(${target}): no form of names ${ARGV1}")
    endif()
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE AND NOT WIN32)
        list(JOIN K4_ENTRY_POINT_NAMES "; " exported)
        set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}-exports.map)
        file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global: ${exported};\n  local: *;\n};\n")
        target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
        set_target_properties(${target} PROPERTIES LINK_DEPENDS ${script})
    endif()
    if(NOT (MINGW AND CMAKE_SIZEOF_VOID_P EQUAL 4))
        return()
    endif()
    if(form STREQUAL "MINGW")
        return() # the compiler's own decoration, and the import library that the linker writes
    endif()
    if(form STREQUAL "MSVC")
        # A module definition names each `_name@N` as an export of the symbol `name@N`; it is
        # written from the symbols that the compiler made, just before the link, so that N is
        # the compiler's and not a second reckoning of ours.
        set(definition ${CMAKE_CURRENT_BINARY_DIR}/${target}-msvc-names.def)
        target_compile_definitions(${target} PRIVATE VELMORA6_EXPORTED_BY_DEFINITION)
        target_link_options(${target} PRIVATE ${definition})
        add_custom_command(TARGET ${target} PRE_LINK
            COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DOBJECTS=$<TARGET_OBJECTS:${target}>"
                    "-DNAMES=${K4_ENTRY_POINT_NAMES}" -DOUTPUT=${definition}
                    -P ${PROJECT_SOURCE_DIR}/cmake/K4MsvcNames.cmake
            VERBATIM)
        return()
    endif()
    # 32-bit MinGW exports __stdcall functions decorated (name@bytes); the real DLL and the
    # binding use the plain names. The import library that the linker then writes holds
    # the plain names too, which callers compiled against the header cannot link with;
    # dlltool makes it anew from the objects' export directives.
    target_link_options(${target} PRIVATE LINKER:--kill-at)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_DLLTOOL} --kill-at --dllname $<TARGET_FILE_NAME:${target}>
                --output-lib $<TARGET_LINKER_FILE:${target}> $<TARGET_OBJECTS:${target}>
        COMMAND_EXPAND_LISTS VERBATIM)
endfunction()
