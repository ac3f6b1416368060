# Run by CPack on the staged files of the Debian package, before it packs them: what belongs to
# the package alone and not to every install.
set(k4_overrides "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/lintian/overrides")
file(MAKE_DIRECTORY "${k4_overrides}")
file(COPY_FILE ${CPACK_K4_LINTIAN_OVERRIDES} "${k4_overrides}/k4test")
file(CHMOD "${k4_overrides}/k4test" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
