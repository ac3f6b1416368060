# Read by CPack for each generator of a Windows build: the zip and the setup program carry the
# same files under names of their own.
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
