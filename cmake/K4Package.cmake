# What an installed K4 Test carries on Linux besides its programs (the bash completion of k4call,
# the manual pages, the documents), and the Debian package made of it by CPack (tools/package).
# The package holds whatever the install rules install: a new program in bin/ comes along with
# its manual page and nothing here changes.
if(WIN32)
    return()
endif()

add_subdirectory(${PROJECT_SOURCE_DIR}/cli/completion ${CMAKE_BINARY_DIR}/cli/completion)

set(k4_doc ${CMAKE_INSTALL_DATADIR}/doc/k4test)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/data/debian/copyright
        DESTINATION ${k4_doc})
install(FILES ${PROJECT_SOURCE_DIR}/simulator/README.md DESTINATION ${k4_doc}/simulator)
# The pictures that the README shows, beside it as in the repository: those its text names.
file(STRINGS ${PROJECT_SOURCE_DIR}/README.md k4_readme_lines REGEX "\\(docs/[^)]+\\.png\\)")
set(k4_readme_images "")
foreach(k4_line IN LISTS k4_readme_lines)
    string(REGEX MATCHALL "\\(docs/[^)]+\\.png\\)" k4_found "${k4_line}")
    foreach(k4_image IN LISTS k4_found)
        string(REGEX REPLACE "^\\((.*)\\)$" "\\1" k4_image "${k4_image}")
        list(APPEND k4_readme_images ${PROJECT_SOURCE_DIR}/${k4_image})
    endforeach()
endforeach()
list(REMOVE_DUPLICATES k4_readme_images)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
install(FILES ${k4_readme_images} DESTINATION ${k4_doc}/docs)

set(K4_PACKAGE_MAINTAINER "K4 Test maintainers <maintainers@k4test.invalid>"
    CACHE STRING "The Debian package's maintainer")
# A Debian package's own change log: one entry for the version, dated by the commit it was
# built from, so that two builds of one commit make the same file.
execute_process(COMMAND git log -1 --format=%aD
                WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE k4_commit_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT k4_commit_date)
    string(TIMESTAMP k4_commit_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
set(k4_changelog ${CMAKE_BINARY_DIR}/debian/changelog)
file(CONFIGURE OUTPUT ${k4_changelog} CONTENT
"k4test (${PROJECT_VERSION}) unstable; urgency=medium

  * K4 Test ${PROJECT_VERSION}.

 -- ${K4_PACKAGE_MAINTAINER}  ${k4_commit_date}
")
add_custom_command(OUTPUT ${k4_changelog}.gz
    COMMAND gzip -9nc ${k4_changelog} > ${k4_changelog}.gz
    DEPENDS ${k4_changelog} VERBATIM)
add_custom_target(k4_changelog ALL DEPENDS ${k4_changelog}.gz)
install(FILES ${k4_changelog}.gz DESTINATION ${k4_doc})

# The manual pages are made from the installed programs, after the last of them is installed
# (at the end of the top folder's rules, whatever folders come after this file).
find_program(K4_HELP2MAN help2man)
install(CODE "
    set(K4_HELP2MAN \"${K4_HELP2MAN}\")
    set(K4_MAN_SOURCES \"${PROJECT_SOURCE_DIR}/data/man\")
    set(K4_VERSION \"${PROJECT_VERSION}\")
    set(K4_BINDIR \"${K4_INSTALL_PROGRAMS}\")
    set(K4_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
")
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR}
               CALL install SCRIPT ${PROJECT_SOURCE_DIR}/cmake/K4ManualPages.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME k4test)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "test tool for the K4 controller communication library")
# Lines of at most 80 characters, as a terminal shows them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "An automation engineer exercises the library's entry points one at a time
against a controller: open and close connections, read and write data blocks
and memory areas, read the order number, the operating state, the diagnostic
buffer, block time stamps and statistics, set and test marker bits. One main
window with a menu, one small dialog per operation (k4test); the same calls
from the command line, in scripts, and replayed from a call trace (k4call).
.
K4 Monitor (k4monitor) watches values of the controller at an interval and
shows call traces, also while they grow, with display filters, statistics and
replay; it opens *.jsonl call traces, from a file manager too.
.
A simulated controller comes with it (k4test --simulator), so that the tool
runs without the real library.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${K4_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are the packages of the shared libraries that the programs load, as
# dpkg-shlibdeps finds them: apt brings Qt along.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/dist)
include(CPack)
