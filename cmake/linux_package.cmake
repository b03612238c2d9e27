# The Linux release tarball's content: the program (statically linked in a
# release build: KALVORO_STATIC), its manual page and a short read-me, side by
# side. It is a component of its own, left out of a plain install;
# scripts/release.sh installs it into the tarball's folder
#   cmake --install build --component linux_tarball --prefix kalvoro-<version>-linux-<arch>
# and packs that with fixed owners, modes and times. Also the Debian package's
# architecture and dependencies. Included just before include(CPack); in a
# Windows build it does nothing.
if(WIN32)
  return()
endif()

set(KALVORO_ARCH ${CMAKE_SYSTEM_PROCESSOR})
configure_file(${CMAKE_SOURCE_DIR}/docs/README-linux.txt ${CMAKE_BINARY_DIR}/README.txt @ONLY)
install(TARGETS kalvoro RUNTIME DESTINATION . COMPONENT linux_tarball EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/docs/kalvoro.1 ${CMAKE_BINARY_DIR}/README.txt
        DESTINATION . COMPONENT linux_tarball EXCLUDE_FROM_ALL)

# The Debian architecture of a cross build is the target's, not the
# machine's that dpkg would name.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()
# What the package depends on: nothing for a static program; else the shared
# libraries it links against, which dpkg-shlibdeps finds for the machine's
# own architecture only.
if(KALVORO_STATIC)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
elseif(KALVORO_DPKG_SHLIBDEPS AND NOT CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
