# k4_library_stand_in(target folder): makes a shared library of ours stand in for the
# communication library. It gets the real library's file name (libVelmora6.so, Velmora6.dll)
# and a folder of its own, so that only who looks there finds it: on Windows the application's
# folder is always searched, so a stand-in beside a test program would be found by a search
# that must find nothing. It exports the entry points as the real library does.
function(k4_library_stand_in target folder)
    k4_export_entry_points(${target})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME Velmora6
        LIBRARY_OUTPUT_DIRECTORY ${folder}
        RUNTIME_OUTPUT_DIRECTORY ${folder}
        ARCHIVE_OUTPUT_DIRECTORY ${folder})
    if(NOT WIN32)
        return()
    endif()
    # Like the real DLL: no lib prefix, and nothing of our compiler's run time to go with it.
    set_target_properties(${target} PROPERTIES PREFIX "")
    if(MINGW)
        target_link_options(${target} PRIVATE -static)
    endif()
endfunction()
