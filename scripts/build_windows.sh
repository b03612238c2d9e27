#!/usr/bin/env bash
# Cross-builds kalvoro.exe and the unit tests for Windows with mingw-w64 in
# build-win, then runs the unit tests as Windows programs under Wine (ctest
# starts each through the toolchain's Wine emulator). The Wine prefix lives
# in the build directory; one wineserver serves every test program and is
# ended on the way out. Nothing runs on the caller's terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-win
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVORO_WERROR="${KALVORO_WERROR:-OFF}"
cmake --build "$build" -j "$(nproc)"

export WINEPREFIX="$PWD/$build/wineprefix" WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  setsid wineboot -i </dev/null >/dev/null 2>&1
fi
setsid wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
# In a session of its own, so that no Wine program can reach the terminal.
setsid -w ctest --test-dir "$build" --output-on-failure -j "$(nproc)" </dev/null
