# k4_library_stand_in(target folder): makes a shared library of ours stand in for the
# communication library. It gets the real library's file name (libVelmora6.so, Velmora6.dll)
# and a folder of its own, so that only who looks there finds it: on Windows the application's
# folder is always searched, so a stand-in beside a test program would be found by a search
# that must find nothing.
function(k4_library_stand_in target folder)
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
    if(MINGW AND CMAKE_SIZEOF_VOID_P EQUAL 4)
        # 32-bit MinGW exports __stdcall functions decorated (name@bytes); the real DLL and the
        # binding use the plain names. The import library that the linker then writes holds
        # the plain names too, which callers compiled against the header cannot link with;
        # dlltool makes it anew from the objects' export directives.
        target_link_options(${target} PRIVATE LINKER:--kill-at)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_DLLTOOL} --kill-at --dllname $<TARGET_FILE_NAME:${target}>
                    --output-lib $<TARGET_LINKER_FILE:${target}> $<TARGET_OBJECTS:${target}>
            COMMAND_EXPAND_LISTS VERBATIM)
    endif()
endfunction()
