# Windows builds: the DLLs that k4test.exe needs beside it, the zip that carries them, and (when
# cross-compiled) what the test programs need to run under Wine.
if(NOT WIN32)
    return()
endif()

set(k4_qt_bin ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
set(k4_qt_plugins ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})
# The compiler's run time (libstdc++, libgcc, winpthread) lies in the compiler's own folders.
set(k4_runtime_dirs ${k4_qt_bin})
foreach(dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE k4_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${k4_dll}")
        get_filename_component(k4_dll_dir ${k4_dll} DIRECTORY)
        list(APPEND k4_runtime_dirs ${k4_dll_dir})
    endif()
endforeach()

# The distributable folder, laid out as Qt's deployment tool lays out a program: k4test.exe
# (with its library host k4host.exe, and k4call.exe) and the Qt and compiler DLLs they load,
# the platform and style plugins in their folders, and the simulated controller in a folder of
# its own.
set(k4_deployed_plugins
    ${k4_qt_plugins}/platforms/qwindows.dll
    ${k4_qt_plugins}/styles/qwindowsvistastyle.dll)
install(FILES ${k4_qt_plugins}/platforms/qwindows.dll DESTINATION platforms)
install(FILES ${k4_qt_plugins}/styles/qwindowsvistastyle.dll DESTINATION styles)
# README.txt with each program's reference, made once every program is installed.
install(CODE "set(K4_README \"${PROJECT_SOURCE_DIR}/data/windows/README.txt\")")
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR}
               CALL install SCRIPT ${PROJECT_SOURCE_DIR}/cmake/K4WindowsReadme.cmake)
install(CODE "
    set(K4_MODULES \"$<TARGET_FILE:k4test>\" \"$<TARGET_FILE:k4host>\" \"$<TARGET_FILE:k4call>\"
                   \"$<TARGET_FILE:k4monitor>\"
                   ${k4_deployed_plugins})
    set(K4_DLL_DIRS ${k4_runtime_dirs})
    set(K4_OBJDUMP \"${CMAKE_OBJDUMP}\")
    set(K4_STRIP \"${CMAKE_STRIP}\")
")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/K4DeployWindows.cmake)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(K4_WINDOWS_ARCH win64)
else()
    set(K4_WINDOWS_ARCH win32)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME k4test)
set(CPACK_PACKAGE_FILE_NAME k4test-${PROJECT_VERSION}-${K4_WINDOWS_ARCH})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/dist)
set(CPACK_STRIP_FILES ON)
set(K4_WINDOWS_ZIP ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip)
include(CPack)

if(NOT CMAKE_CROSSCOMPILING)
    return()
endif()

# Under Wine. Wine hands no QT_* variable to a program; a WINE-prefixed one arrives without its
# prefix. The fonts are DejaVu Sans and DejaVu Sans Mono alone, so that no other font of the
# family becomes the default.
set(K4_WINE_PREFIX "$ENV{HOME}/.cache/k4test-windows/wine-${K4_WINDOWS_ARCH}"
    CACHE PATH "The Wine prefix in which the tests run")
install(CODE "
    set(K4_EMULATOR \"${CMAKE_CROSSCOMPILING_EMULATOR}\")
    set(K4_WINE_PREFIX_SCRIPT \"${PROJECT_SOURCE_DIR}/tests/support/wine_prefix.sh\")
    set(ENV{WINEPREFIX} \"${K4_WINE_PREFIX}\")
    set(ENV{WINEARCH} ${K4_WINDOWS_ARCH})
")
set(k4_font_dir ${CMAKE_BINARY_DIR}/fonts)
file(COPY /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
          /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
     DESTINATION ${k4_font_dir})
set(k4_wine_path "")
foreach(dir ${k4_runtime_dirs} $<TARGET_FILE_DIR:Velmora6>)
    list(APPEND k4_wine_path "Z:${dir}")
endforeach()
list(JOIN k4_wine_path "\\;" k4_wine_path)
# Programs that need a display have a prefix of their own: the desktop of the headless tests'
# prefix has none. One of them at a time (RESOURCE_LOCK k4_wine_display).
set(K4_WINE_DISPLAY_ENVIRONMENT
    "WINEPREFIX=${K4_WINE_PREFIX}-display;WINEARCH=${K4_WINDOWS_ARCH};WINEPATH=${k4_wine_path}")
set(K4_WINDOWS_TEST_ENVIRONMENT
    "WINEPREFIX=${K4_WINE_PREFIX};WINEDEBUG=-all;WINEPATH=${k4_wine_path}"
    "WINEQT_QPA_FONTDIR=Z:${k4_font_dir}"
    "WINEQT_FORCE_STDERR_LOGGING=1")
