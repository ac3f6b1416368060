# k4_program(TARGET [WRONG_OPTION_STATUS N]): makes TARGET one of K4 Test's programs. It is
# installed beside the others; on Windows it is deployed with the DLLs it loads
# (K4Windows.cmake) and its --help goes into README.txt; on Linux it gets a manual page made of
# its --help (K4ManualPages.cmake); and the test of options without a display asks it for
# --version and --help, and, with WRONG_OPTION_STATUS, for the status and message of an unknown
# option (for a program that reads its options with ReadProgramOptions). Nothing else lists the
# programs.
function(k4_program target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "WRONG_OPTION_STATUS" "")
    install(TARGETS ${target} RUNTIME DESTINATION ${K4_INSTALL_PROGRAMS})
    set_property(GLOBAL APPEND PROPERTY K4_PROGRAMS ${target})
    if(DEFINED arg_WRONG_OPTION_STATUS)
        set_property(GLOBAL APPEND PROPERTY K4_PROGRAM_OPTION_CASES
                     "${target}:${arg_WRONG_OPTION_STATUS}")
    else()
        set_property(GLOBAL APPEND PROPERTY K4_PROGRAM_OPTION_CASES "${target}:")
    endif()
endfunction()
