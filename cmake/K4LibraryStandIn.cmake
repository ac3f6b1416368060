# k4_static_runtime(target): links the C++ run time into a program or library of ours that a
# process starts for one purpose (the library host, the stand-ins it loads), so that starting it
# costs no loading of libstdc++. Not in the instrumented builds, whose run times must be shared.
function(k4_static_runtime target)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT WIN32 AND NOT K4_SANITIZE
       AND NOT K4_BUILD_FUZZERS)
        target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
endfunction()

# k4_library_stand_in(target folder [NAMES PLAIN|MINGW|MSVC]): makes a shared library of ours
# stand in for the communication library. It gets the real library's file name (libVelmora6.so,
# Velmora6.dll) and a folder of its own, so that only who looks there finds it: on Windows the
# application's folder is always searched, so a stand-in beside a test program would be found
# by a search that must find nothing. It exports the entry points as the real library does;
# NAMES gives the form of their names on 32-bit Windows (k4_export_entry_points).
function(k4_library_stand_in target folder)
    cmake_parse_arguments(arg "" "NAMES" "" ${ARGN})
    k4_export_entry_points(${target} ${arg_NAMES})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME Velmora6
        LIBRARY_OUTPUT_DIRECTORY ${folder}
        RUNTIME_OUTPUT_DIRECTORY ${folder}
        ARCHIVE_OUTPUT_DIRECTORY ${folder})
    if(NOT WIN32)
        k4_static_runtime(${target})
        return()
    endif()
    # Like the real DLL: no lib prefix, and nothing of our compiler's run time to go with it.
    set_target_properties(${target} PROPERTIES PREFIX "")
    if(MINGW)
        target_link_options(${target} PRIVATE -static)
    endif()
endfunction()
