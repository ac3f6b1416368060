# Run at install time on Windows builds, after every program and its DLLs are installed: writes
# README.txt, the words of data/windows/README.txt followed by the reference of each installed
# program that answers --help, its own --help text, as the manual pages of a Linux install
# carry it (so the two cannot drift). A cross build runs the programs with its emulator (Wine).
# Set by the install rule: K4_README, K4_EMULATOR, K4_WINE_PREFIX_SCRIPT.
set(k4_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(READ "${K4_README}" k4_text)
if(K4_EMULATOR)
    # The prefix of the headless tests, made as they make it where it does not exist yet; no
    # program may show a window here, the usage included.
    execute_process(COMMAND bash -c ". '${K4_WINE_PREFIX_SCRIPT}'" RESULT_VARIABLE k4_status)
    if(NOT k4_status EQUAL 0)
        message(FATAL_ERROR "README.txt: the Wine prefix $ENV{WINEPREFIX} could not be made")
    endif()
    set(ENV{WINEDEBUG} -all)
    set(ENV{WINEQT_COMMAND_LINE_PARSER_NO_GUI_MESSAGE_BOXES} 1)
    unset(ENV{WINEPATH})
endif()
set(ENV{QT_COMMAND_LINE_PARSER_NO_GUI_MESSAGE_BOXES} 1)

string(APPEND k4_text "\nReference\n---------\nWhat each program's --help prints.\n")
file(GLOB k4_programs LIST_DIRECTORIES false "${k4_root}/*.exe")
foreach(k4_program IN LISTS k4_programs)
    get_filename_component(k4_name "${k4_program}" NAME)
    execute_process(COMMAND ${K4_EMULATOR} "${k4_name}" --help
                    WORKING_DIRECTORY "${k4_root}"
                    RESULT_VARIABLE k4_status OUTPUT_VARIABLE k4_help ERROR_QUIET TIMEOUT 60)
    # A program of the GUI subsystem has no standard output under Wine: it prints nothing.
    if(NOT k4_status EQUAL 0 OR NOT k4_help MATCHES "Usage: ")
        continue()
    endif()
    string(REPLACE "\r\n" "\n" k4_help "${k4_help}")
    # The usage names the program as it was started, with the folder it was installed into.
    string(REGEX REPLACE "Usage: [^\n]*[\\/]${k4_name}" "Usage: ${k4_name}" k4_help "${k4_help}")
    string(LENGTH "${k4_name}" k4_length)
    string(REPEAT "~" ${k4_length} k4_underline)
    string(APPEND k4_text "\n${k4_name}\n${k4_underline}\n${k4_help}")
    message(STATUS "README.txt: the reference of ${k4_name}")
endforeach()
# Notepad and every other Windows editor read lines ended by CR LF.
string(REPLACE "\n" "\r\n" k4_text "${k4_text}")
file(WRITE "${k4_root}/README.txt" "${k4_text}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${k4_root}/README.txt")
