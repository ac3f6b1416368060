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
k4_read_programs(k4_programs K4_PROGRAMS "the Windows deploy (cmake/K4Windows.cmake)")
set(k4_program_files "")
foreach(k4_program IN LISTS k4_programs)
    string(APPEND k4_program_files " \"$<TARGET_FILE:${k4_program}>\"")
endforeach()
install(CODE "
    set(K4_MODULES ${k4_program_files}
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
# The programs' icon and version, as Explorer, the Start menu and the list of installed programs
# show them: made from the launcher's icon of a Linux install, so that the two cannot drift.
find_program(K4_RSVG_CONVERT rsvg-convert)
find_program(K4_ICOTOOL icotool)
if(NOT K4_RSVG_CONVERT OR NOT K4_ICOTOOL)
    message(FATAL_ERROR "The Windows build makes the programs' icon with rsvg-convert and icotool "
                        "(Debian's librsvg2-bin and icoutils; tools/windows installs them)")
endif()
set(k4_icon ${CMAKE_BINARY_DIR}/windows/k4test.ico)
set(k4_icon_pngs "")
foreach(size 16 24 32 48 256)
    set(png ${CMAKE_BINARY_DIR}/windows/k4test-${size}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${K4_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PROJECT_SOURCE_DIR}/data/k4test.svg
        DEPENDS ${PROJECT_SOURCE_DIR}/data/k4test.svg VERBATIM)
    list(APPEND k4_icon_pngs ${png})
endforeach()
list(POP_BACK k4_icon_pngs k4_icon_large)
# The largest as PNG inside the icon, as Windows reads it since Vista: a quarter of the size.
add_custom_command(OUTPUT ${k4_icon}
    COMMAND ${K4_ICOTOOL} -c -o ${k4_icon} ${k4_icon_pngs} -r ${k4_icon_large}
    DEPENDS ${k4_icon_pngs} ${k4_icon_large} VERBATIM)
add_custom_target(k4_windows_icon DEPENDS ${k4_icon})
enable_language(RC)
foreach(k4_program_and_name "k4test|K4 Test" "k4monitor|K4 Monitor")
    string(REPLACE "|" ";" k4_program_and_name "${k4_program_and_name}")
    list(GET k4_program_and_name 0 k4_program)
    list(GET k4_program_and_name 1 K4_RC_DESCRIPTION)
    set(K4_RC_ICON ${k4_icon})
    set(K4_RC_PROGRAM ${k4_program})
    configure_file(${PROJECT_SOURCE_DIR}/data/windows/program.rc.in
                   ${CMAKE_BINARY_DIR}/windows/${k4_program}.rc @ONLY)
    target_sources(${k4_program} PRIVATE ${CMAKE_BINARY_DIR}/windows/${k4_program}.rc)
    set_source_files_properties(${CMAKE_BINARY_DIR}/windows/${k4_program}.rc
        TARGET_DIRECTORY ${k4_program} PROPERTIES OBJECT_DEPENDS ${k4_icon})
    add_dependencies(${k4_program} k4_windows_icon)
endforeach()

# The zip, and the setup program made of the same install rules by NSIS (cmake/windows holds its
# script; K4WindowsPackage.cmake gives each its file name).
set(CPACK_GENERATOR ZIP)
find_program(K4_MAKENSIS makensis)
if(K4_MAKENSIS)
    list(APPEND CPACK_GENERATOR NSIS)
elseif(CMAKE_CROSSCOMPILING)
    message(FATAL_ERROR "The setup program is made by makensis (Debian's nsis; tools/windows installs it)")
endif()
set(CPACK_PACKAGE_NAME k4test)
set(CPACK_PACKAGE_VENDOR "K4 Test maintainers")
set(CPACK_PACKAGE_FILE_NAME k4test-${PROJECT_VERSION}-${K4_WINDOWS_ARCH})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/dist)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/K4WindowsPackage.cmake)
list(APPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake/windows)
set(CPACK_NSIS_DISPLAY_NAME "K4 Test")
# One key for every version, so that a newer setup finds and replaces the older one.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY K4Test)
set(CPACK_K4_ICON ${k4_icon})
if(K4_WINDOWS_ARCH STREQUAL win64)
    set(CPACK_K4_PROGRAM_FILES "$PROGRAMFILES64")
    set(CPACK_K4_NSIS_DEFINES "!define K4_WIN64")
else()
    set(CPACK_K4_PROGRAM_FILES "$PROGRAMFILES")
    set(CPACK_K4_NSIS_DEFINES "")
endif()
set(K4_WINDOWS_ZIP ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip)
set(K4_WINDOWS_SETUP ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}-setup.exe)
include(CPack)

if(NOT CMAKE_CROSSCOMPILING)
    return()
endif()

# Under Wine. Wine hands no QT_* variable to a program; a WINE-prefixed one arrives without its
# prefix. The fonts are DejaVu Sans and DejaVu Sans Mono alone, so that no other font of the
# family becomes the default.
# The prefix belongs to the build: the tests start and end its Wine server, which would end the
# tests of another build (another checkout) running on the same machine.
set(K4_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine"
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
    "WINEPREFIX=${K4_WINE_PREFIX};WINEARCH=${K4_WINDOWS_ARCH};WINEDEBUG=-all;WINEPATH=${k4_wine_path}"
    "WINEQT_QPA_FONTDIR=Z:${k4_font_dir}"
    "WINEQT_FORCE_STDERR_LOGGING=1")
