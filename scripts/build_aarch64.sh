#!/usr/bin/env bash
# Cross-builds kalvoro and its unit tests for ARM64 Linux with Debian's
# g++-aarch64-linux-gnu in build-arm64 and tests them under qemu-user:
#   1. the unit tests, each test program started through qemu-aarch64 (the
#      toolchain's emulator, which ctest and the test discovery use);
#   2. the end-to-end suite of the native build (LINUX_BUILD_DIR) against the
#      ARM64 program, every run of it started through qemu-aarch64: without a
#      terminal and under the suite's own pseudo-terminals.
# Nothing runs on the caller's terminal.
#
#   scripts/build_aarch64.sh [CROSS_BUILD_DIR [LINUX_BUILD_DIR]]
#
# Defaults: build-arm64 and build. Extra arguments for the end-to-end suite:
# E2E_GTEST_ARGS (e.g. --gtest_filter=...).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
cross="$(realpath -m "${1:-build-arm64}")"
linux="$(realpath -m "${2:-build}")"
jobs="$(nproc)"
scripts/setup.sh test arm64

step() { printf '\n== %s (%ds so far)\n' "$1" "$SECONDS"; }

step "ARM64 cross build"
# Release at -O2 as the Windows build: the tests run on the optimised code.
cmake -S . -B "$cross" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DKALVORO_BENCHMARKS=OFF -DKALVORO_WERROR="${KALVORO_WERROR:-OFF}" >/dev/null
cmake --build "$cross" -j "$jobs"
file "$cross/kalvoro" | grep -q 'ARM aarch64' || { echo "build_aarch64: $cross/kalvoro is no ARM64 program" >&2; exit 1; }

step "unit tests under qemu-aarch64"
setsid -w ctest --test-dir "$cross" --output-on-failure -j "$jobs" </dev/null

step "end-to-end suite against the ARM64 program"
if [ ! -f "$linux/CMakeCache.txt" ]; then
  cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKALVORO_WERROR="${KALVORO_WERROR:-OFF}" >/dev/null
fi
cmake --build "$linux" -j "$jobs" --target e2e_tests
qemu="$(command -v qemu-aarch64 || command -v qemu-aarch64-static)"
# shellcheck disable=SC2086
KALVORO_E2E_BINARY="$cross/kalvoro" KALVORO_E2E_EMULATOR="$qemu -L /usr/aarch64-linux-gnu" \
  setsid -w "$linux/e2e_tests" ${E2E_GTEST_ARGS:-} </dev/null
step "ARM64: all passed"
