# CPack's per-generator settings (CPACK_PROJECT_CONFIG_FILE), read when CPack
# runs: the Debian package installs everything under /usr; the tarball holds
# only its own component, in one folder at the top.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_KALVORO_TARBALL_NAME})
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_KALVORO_BUILD_DIR};kalvoro;linux_tarball;/")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
  set(CPACK_SET_DESTDIR OFF)
endif()
