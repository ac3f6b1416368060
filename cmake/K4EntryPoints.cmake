# The names of the library's entry points, read from their one description, for the lists that
# a linker needs (the shared library's version script, a Windows module definition).
set(K4_ENTRY_POINTS_DEF ${PROJECT_SOURCE_DIR}/library/EntryPoints.def)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${K4_ENTRY_POINTS_DEF})
file(STRINGS ${K4_ENTRY_POINTS_DEF} k4_entry_lines REGEX "^K4_ENTRY\\(")
set(K4_ENTRY_POINT_NAMES "")
foreach(line IN LISTS k4_entry_lines)
    string(REGEX REPLACE "^K4_ENTRY\\(([A-Za-z0-9_]+),.*" "\\1" name "${line}")
    list(APPEND K4_ENTRY_POINT_NAMES ${name})
endforeach()
list(LENGTH K4_ENTRY_POINT_NAMES k4_entry_count)
if(NOT k4_entry_count EQUAL 15)
    message(FATAL_ERROR "${K4_ENTRY_POINTS_DEF}: expected 15 entry points, read ${k4_entry_count}")
endif()
