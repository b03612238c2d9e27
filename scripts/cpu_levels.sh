#!/usr/bin/env bash
# The x86-64 program on each processor level qemu-user emulates, so that
# each level's line scanner is the one chosen and no instruction beyond the
# level runs (an instruction the emulated processor lacks stops the program
# as an illegal one):
#   qemu64   SSE2 only            the sse2 scanner (and the tag rules' SSE2 path)
#   Nehalem  x86-64-v2            the sse2 scanner
#   Haswell  x86-64-v3 with AVX2  the avx2 scanner
# For each: the line scanners', line reader's and tag rules' unit tests, then the
# end-to-end suite of the native build against the program, every run of it
# started through the emulator. The AVX-512 scanner runs where the machine
# has it, in the native tests. Nothing runs on the caller's terminal.
#
#   scripts/cpu_levels.sh [LINUX_BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
linux="$(realpath -m "${1:-build}")"
scripts/setup.sh test qemu
qemu="$(command -v qemu-x86_64 || command -v qemu-x86_64-static)"

step() { printf '\n== %s (%ds so far)\n' "$1" "$SECONDS"; }

if [ ! -f "$linux/CMakeCache.txt" ]; then
  cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKALVORO_WERROR="${KALVORO_WERROR:-OFF}" >/dev/null
fi
cmake --build "$linux" -j "$(nproc)" --target kalvoro kalvoro_fault_driver e2e_tests intake_tests

# Haswell without the features the emulator lacks (it would warn of each on
# the program's error stream): none of them is an instruction set.
haswell="Haswell,-pcid,-x2apic,-tsc-deadline,-hle,-invpcid,-rtm"
for level in qemu64:sse2 Nehalem:sse2 "$haswell:avx2"; do
  cpu="${level%:*}"
  scanner="${level##*:}"
  step "${cpu%%,*}: the line scanners', line reader's and tag rules' unit tests"
  KALVORO_EXPECT_SCANNER="$scanner" setsid -w "$qemu" -cpu "$cpu" "$linux/intake_tests" \
    --gtest_filter='LineScanTest.*:CrlfLineReaderTest.*:TagRulesTest.*' </dev/null
  step "${cpu%%,*}: the end-to-end suite against the program"
  KALVORO_E2E_BINARY="$linux/kalvoro" KALVORO_E2E_EMULATOR="$qemu -cpu $cpu" \
    setsid -w "$linux/e2e_tests" </dev/null
done
step "processor levels: all passed"
