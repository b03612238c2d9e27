# The end-to-end tests of the Windows program, run under Wine from the Linux
# test build (scripts/windows_e2e.sh):
# - in a Windows build, launch.exe, the helper that starts a program with an
#   exact command line, sets file attributes and holds files open;
# - in a Linux build, windows_e2e_tests, the cases only Windows has. It is not
#   a ctest test: without KALVORO_E2E_EXE every case would only skip.
if(WIN32)
  add_executable(launch ${CMAKE_SOURCE_DIR}/tests/windows/launch.cc)
  target_link_options(launch PRIVATE -static)
  add_dependencies(launch kalvoro)
elseif(TARGET kalvoro_test_support)
  add_executable(windows_e2e_tests ${CMAKE_SOURCE_DIR}/tests/windows/windows_run_test.cc)
  target_link_libraries(windows_e2e_tests PRIVATE kalvoro_test_support GTest::gtest_main)
endif()
