#!/usr/bin/env bash
# Cross-builds kalvoro.exe and the unit tests for Windows with mingw-w64 in
# build-win, then runs the unit tests as Windows programs under Wine (ctest
# starts each through the toolchain's Wine emulator). The Wine prefix lives
# in the build directory; one wineserver serves every test program and is
# ended on the way out. Nothing runs on the caller's terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test windows
build=build-win
# Release at -O2 without debug information: a third less compile time than
# with it, a small kalvoro.exe, and clear of GCC 12's false -Wrestrict at -O3.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DKALVORO_WERROR="${KALVORO_WERROR:-OFF}"
cmake --build "$build" -j "$(nproc)"

export WINEPREFIX="$PWD/$build/wineprefix" WINEDEBUG=-all
# A server that stays up between programs (one already running for this
# prefix serves as well: -p then fails, which is fine).
mkdir -p "$WINEPREFIX"
setsid wineserver -p </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
# wineboot makes the prefix when there is none and starts Wine's own
# services before any test: test programs started side by side on a server
# that is still starting them were seen to hang on their way out.
setsid -w wineboot </dev/null >/dev/null 2>&1
# In a session of its own, so that no Wine program can reach the terminal.
setsid -w ctest --test-dir "$build" --output-on-failure -j "$(nproc)" </dev/null
