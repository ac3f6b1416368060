# k4_program(TARGET [WRONG_OPTION_STATUS N]): makes TARGET one of K4 Test's programs. It is
# installed beside the others; on Windows it is deployed with the DLLs it loads
# (K4Windows.cmake) and its --help goes into README.txt; on Linux it gets a manual page made of
# its --help (K4ManualPages.cmake); and the test of options without a display asks it for
# --version and --help, and, with WRONG_OPTION_STATUS, for the status and message of an unknown
# option (for a program that reads its options with ReadProgramOptions). Nothing else lists the
# programs. Those lists are read when the tests and the Windows deploy are configured
# (k4_read_programs), so every k4_program comes before them.
function(k4_program target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "WRONG_OPTION_STATUS" "")
    # A program named after the lists were read would be left out of them without a word.
    get_property(read_by GLOBAL PROPERTY K4_PROGRAMS_READ_BY)
    if(read_by)
        message(FATAL_ERROR "k4_program(${target}) comes after ${read_by} read the programs: add "
                            "its folder in the root CMakeLists.txt before the tests and the "
                            "Windows deploy")
    endif()
    install(TARGETS ${target} RUNTIME DESTINATION ${K4_INSTALL_PROGRAMS})
    set_property(GLOBAL APPEND PROPERTY K4_PROGRAMS ${target})
    if(DEFINED arg_WRONG_OPTION_STATUS)
        set_property(GLOBAL APPEND PROPERTY K4_PROGRAM_OPTION_CASES
                     "${target}:${arg_WRONG_OPTION_STATUS}")
    else()
        set_property(GLOBAL APPEND PROPERTY K4_PROGRAM_OPTION_CASES "${target}:")
    endif()
endfunction()

# k4_read_programs(VARIABLE PROPERTY READER): the programs' list PROPERTY (K4_PROGRAMS, or
# K4_PROGRAM_OPTION_CASES) into VARIABLE, for READER; a k4_program after it then fails.
function(k4_read_programs variable property reader)
    get_property(read_by GLOBAL PROPERTY K4_PROGRAMS_READ_BY)
    if(NOT read_by)
        set_property(GLOBAL PROPERTY K4_PROGRAMS_READ_BY "${reader}")
    endif()
    get_property(value GLOBAL PROPERTY ${property})
    set(${variable} "${value}" PARENT_SCOPE)
endfunction()
