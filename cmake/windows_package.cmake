# The Windows release: CPack makes kalvoro-<version>-win64.zip with
# kalvoro.exe (static: nothing else is needed beside it), README-windows.txt
# and the manual as plain text (kalvoro.txt), both with CR LF line ends.
#   cmake --build build-win && cpack --config build-win/CPackConfig.cmake
# Included just before include(CPack); in a non-Windows build it does nothing.
if(NOT WIN32)
  return()
endif()

set(KALVORO_WINDOWS_DOCS ${CMAKE_BINARY_DIR}/README-windows.txt ${CMAKE_BINARY_DIR}/kalvoro.txt)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/README-windows.txt
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/docs/README-windows.txt
          -DOUTPUT=${CMAKE_BINARY_DIR}/README-windows.txt -P ${CMAKE_SOURCE_DIR}/cmake/text_file.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/README-windows.txt ${CMAKE_SOURCE_DIR}/cmake/text_file.cmake
  COMMENT "Read-me for Windows with CR LF line ends"
  VERBATIM)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/kalvoro.txt
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/docs/kalvoro.1
          -DOUTPUT=${CMAKE_BINARY_DIR}/kalvoro.txt -DMANUAL=ON -P ${CMAKE_SOURCE_DIR}/cmake/text_file.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/kalvoro.1 ${CMAKE_SOURCE_DIR}/cmake/text_file.cmake
  COMMENT "Manual as plain text with CR LF line ends"
  VERBATIM)
add_custom_target(kalvoro_windows_docs ALL DEPENDS ${KALVORO_WINDOWS_DOCS})

# Only this component goes into the zip, all of it at the top of the
# archive's one folder.
install(TARGETS kalvoro RUNTIME DESTINATION . COMPONENT windows_zip)
install(FILES ${KALVORO_WINDOWS_DOCS} DESTINATION . COMPONENT windows_zip)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME kalvoro-${PROJECT_VERSION}-win64)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};kalvoro;windows_zip;/")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "")  # not the Debian package's /usr
set(CPACK_STRIP_FILES ON)
