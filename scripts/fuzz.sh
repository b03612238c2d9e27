#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz and runs
# each one for a bounded time, starting from its seed corpus in
# fuzz/corpus/<target>/. New inputs found go to build-fuzz/corpus/<target>/
# (the seed corpus in the tree is only read); a crash stops the script with
# the crashing input in build-fuzz/artifacts/<target>/, which then belongs in
# the seed corpus as a regression case once fixed.
#
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
build=build-fuzz
targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in fuzz/*_fuzz.cc; do
    n="$(basename "$f" _fuzz.cc)"
    targets+=("$n")
  done
fi

if [ ! -f "$build/build.ninja" ]; then
  CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKALVORO_FUZZ=ON -DKALVORO_BENCHMARKS=OFF >/dev/null
fi
if ! ninja -C "$build" -j "$(nproc)" "${targets[@]/#/fuzz_}" >"$build/fuzz_build.log" 2>&1; then
  cat "$build/fuzz_build.log" >&2
  exit 1
fi

status=0
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
  log="$build/fuzz_$t.log"
  if "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$t/" "$build/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')"
    echo "fuzz_$t: ${seconds}s, $runs executions, no crash"
  else
    echo "fuzz_$t: FAILED, see $log and $build/artifacts/$t/" >&2
    tail -40 "$log" >&2
    status=1
  fi
done
exit "$status"
