#!/usr/bin/env bash
# The suites' coverage of the program's core: src/ without the Windows and
# web folders (which run only where their systems are) and without the
# tests beside the code. A build with gcov's counters runs the unit and
# end-to-end tests; gcovr then gives lines, functions and branches, a file
# each and in all. Branches are counted without those of a throw and those
# the compiler marks unreachable, which no input can take.
#
# What is counted is the program as its objects hold it: the libraries'
# and main's objects, which the unit tests run too, not the copies of the
# headers' inline functions that the tests' own objects hold. And the build
# is -Og: at -O0 each inlined copy of a call keeps branches that its
# constant arguments decide, and gcov counts them all (the standard
# library's sort counts tens of branches at one comparison), which measures
# the inlining rather than the tests. The counters of a test's forked child
# are written before it ends (tests/support/child_exit.h), for which gcov's
# dump is linked in. The counters are updated atomically: the intake's and
# the count's threads run the same code at once, and plain updates lose
# counts (gcovr then refuses the negative ones it reads).
#
#   scripts/coverage.sh [--check] [BUILD_DIR]   (default build-cov)
#
# --check fails when the branches in all are under 92 % or a file's under
# 75 %.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = --check ]; then check=1; shift; fi
dir=${1:-build-cov}
scripts/setup.sh coverage
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKALVORO_STATIC=OFF \
  -DKALVORO_BENCHMARKS=OFF "-DCMAKE_CXX_FLAGS=--coverage -fprofile-update=atomic -Og" \
  "-DCMAKE_EXE_LINKER_FLAGS=--coverage -Wl,--undefined=__gcov_dump" >/dev/null
cmake --build "$dir" -j "$(nproc)"
find "$dir" -name '*.gcda' -delete
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" >"$dir/ctest.log" || {
  tail -40 "$dir/ctest.log"
  exit 1
}
objects=()
for target in kalvoro kalvoro_fault_driver kalvoro_app kalvoro_report kalvoro_rating kalvoro_intake \
  kalvoro_store kalvoro_console kalvoro_platform kalvoro_platform_common; do
  objects+=("$dir/CMakeFiles/$target.dir")
done
filters=(--root . --filter 'src/' --exclude 'src/platform/(windows|web)/' --exclude '.*_test\.cc$'
  --exclude-throw-branches --exclude-unreachable-branches)
gcovr "${filters[@]}" "${objects[@]}" --txt - --branches | tee "$dir/branches.txt"
gcovr "${filters[@]}" "${objects[@]}" --txt - | tail -4
gcovr "${filters[@]}" "${objects[@]}" --json-summary "$dir/summary.json" --json "$dir/coverage.json" >/dev/null
python3 - "$dir/summary.json" "$check" <<'PY'
import json, sys
summary = json.load(open(sys.argv[1]))
check = sys.argv[2] == "1"
total = summary["branch_percent"]
low = [(f["filename"], f["branch_percent"]) for f in summary["files"]
       if f["branch_total"] and f["branch_percent"] < 75]
print(f"branches {summary['branch_covered']}/{summary['branch_total']} = {total:.1f} %, "
      f"functions {summary['function_percent']:.1f} %, lines {summary['line_percent']:.1f} %")
for name, percent in low:
    print(f"under 75 %: {name} {percent:.1f} %")
if check and (total < 92 or low):
    sys.exit(1)
PY
