# Cross-building the Windows console program with Debian's mingw-w64
# (g++-mingw-w64-x86-64), the POSIX thread model so that std::thread and
# friends work. Everything is linked statically: kalvoro.exe and the test
# programs need no DLL beside them. Programs built here run under Wine, with
# a prefix of the build's own and without Wine's debug chatter, which is what
# ctest and the test discovery use to run the test programs.
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KALVORO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KALVORO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KALVORO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KALVORO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KALVORO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine with a private prefix under the build directory. WINEPREFIX and
# WINEDEBUG are set per command, so nothing of the caller's environment is
# needed; scripts/build_windows.sh keeps one wineserver running for speed.
find_program(KALVORO_WINE NAMES wine)
if(KALVORO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
      ${KALVORO_WINE})
endif()
