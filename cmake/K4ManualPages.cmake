# Run at install time, after every program is installed: a manual page for each program that
# this install put into bin/ and that answers --help, made by help2man from its --help and
# --version (so the page cannot drift from the options), with the sections that --help lacks
# from data/man/<program>.h2m where there is one. A program without --help gets
# none. Set by the install rule: K4_HELP2MAN, K4_MAN_SOURCES, K4_VERSION, K4_BINDIR, K4_MANDIR.
if(NOT K4_HELP2MAN)
    message(STATUS "Manual pages: help2man not found, none made")
    return()
endif()
set(k4_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(k4_bin "${k4_root}/${K4_BINDIR}")
set(k4_man "${k4_root}/${K4_MANDIR}/man1")
file(MAKE_DIRECTORY "${k4_man}")
# The programs run by their bare names, as a user starts them, so that the usage line names
# the program and not the folder it was installed into; a GUI program's --help needs no display.
set(ENV{PATH} "${k4_bin}:$ENV{PATH}")
set(ENV{QT_QPA_PLATFORM} offscreen)
# help2man writes in the locale it is given (C by default, which turns every byte above 127 into
# "?"); the programs print UTF-8, and so does the page.
set(ENV{LC_ALL} C.UTF-8)

# The programs of this install only, never others that share its bin/ folder (~/.local/bin).
# The manifest names them without DESTDIR.
set(k4_programs "")
foreach(k4_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    get_filename_component(k4_folder "$ENV{DESTDIR}${k4_file}" DIRECTORY)
    if(k4_folder STREQUAL k4_bin)
        list(APPEND k4_programs "$ENV{DESTDIR}${k4_file}")
    endif()
endforeach()
foreach(k4_program IN LISTS k4_programs)
    get_filename_component(k4_name "${k4_program}" NAME)
    execute_process(COMMAND ${k4_name} --help RESULT_VARIABLE k4_status
                    OUTPUT_VARIABLE k4_help ERROR_QUIET TIMEOUT 30)
    if(NOT k4_status EQUAL 0)
        continue()
    endif()
    set(k4_arguments --no-info --locale=C.UTF-8 --output "${k4_man}/${k4_name}.1")
    execute_process(COMMAND ${k4_name} --version RESULT_VARIABLE k4_status
                    OUTPUT_QUIET ERROR_QUIET TIMEOUT 30)
    if(NOT k4_status EQUAL 0)
        list(APPEND k4_arguments "--version-string=${K4_VERSION}")
    endif()
    if(EXISTS "${K4_MAN_SOURCES}/${k4_name}.h2m")
        list(APPEND k4_arguments --include "${K4_MAN_SOURCES}/${k4_name}.h2m")
    else()
        # No words of its own: the first sentence of its description names it.
        string(REGEX MATCH "\n([^\n.;]+)" k4_summary "${k4_help}")
        list(APPEND k4_arguments --name "${CMAKE_MATCH_1}")
    endif()
    execute_process(COMMAND ${K4_HELP2MAN} ${k4_arguments} ${k4_name}
                    RESULT_VARIABLE k4_status TIMEOUT 60)
    if(NOT k4_status EQUAL 0)
        message(FATAL_ERROR "help2man ${k4_name}: status ${k4_status}")
    endif()
    # Debian's manual pages are compressed, without a name or time in the header.
    file(REMOVE "${k4_man}/${k4_name}.1.gz")
    execute_process(COMMAND gzip -9n "${k4_man}/${k4_name}.1" RESULT_VARIABLE k4_status)
    if(NOT k4_status EQUAL 0)
        message(FATAL_ERROR "gzip ${k4_man}/${k4_name}.1: status ${k4_status}")
    endif()
    message(STATUS "Manual page: ${k4_man}/${k4_name}.1.gz")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${k4_man}/${k4_name}.1.gz")
endforeach()
