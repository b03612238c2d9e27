#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz (with the
# address and undefined-behaviour sanitizers; with FUZZ_PLAIN=1 in
# build-fuzz-plain without them, several times faster, for long runs) and,
# for each target:
#   1. replays every kept input of fuzz/corpus/<target>/ once, as a
#      regression test;
#   2. fuzzes it for a bounded time from that corpus. New inputs found go to
#      build-fuzz/corpus/<target>/; with FUZZ_KEEP=1 those that add coverage
#      are merged into the kept corpus afterwards (-merge=1), to be committed.
# A crash stops the script with the crashing input in
# build-fuzz/artifacts/<target>/, which belongs in the kept corpus as a
# regression case once fixed.
#
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
# FUZZ_RUNS=N stops each target after N executions instead of at its time.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
build=build-fuzz
sanitizers=ON
if [ "${FUZZ_PLAIN:-0}" = 1 ]; then
  build=build-fuzz-plain
  sanitizers=OFF
fi
targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in fuzz/*_fuzz.cc; do
    n="$(basename "$f" _fuzz.cc)"
    targets+=("$n")
  done
fi

if [ ! -f "$build/build.ninja" ]; then
  CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKALVORO_FUZZ=ON -DKALVORO_FUZZ_SANITIZERS="$sanitizers" -DKALVORO_BENCHMARKS=OFF >/dev/null
fi
if ! ninja -C "$build" -j "$(nproc)" "${targets[@]/#/fuzz_}" >"$build/fuzz_build.log" 2>&1; then
  cat "$build/fuzz_build.log" >&2
  exit 1
fi

status=0
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
  log="$build/fuzz_$t.log"
  kept="$(find "fuzz/corpus/$t" -type f | wc -l)"
  if ! "$build/fuzz_$t" -runs=0 -timeout=60 -artifact_prefix="$build/artifacts/$t/" \
      "fuzz/corpus/$t" >"$build/replay_$t.log" 2>&1; then
    echo "fuzz_$t: a kept input FAILED, see $build/replay_$t.log" >&2
    tail -40 "$build/replay_$t.log" >&2
    status=1
    continue
  fi
  limit=(-max_total_time="$seconds")
  if [ -n "${FUZZ_RUNS:-}" ]; then limit=(-runs="$FUZZ_RUNS"); fi
  start="$(date +%s)"
  if "$build/fuzz_$t" "${limit[@]}" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$t/" "$build/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')"
    cov="$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)"
    echo "fuzz_$t: $kept kept inputs replayed; $(($(date +%s) - start))s, $runs executions, $cov, no crash"
  else
    echo "fuzz_$t: FAILED, see $log and $build/artifacts/$t/" >&2
    tail -40 "$log" >&2
    status=1
    continue
  fi
  if [ "${FUZZ_KEEP:-0}" = 1 ]; then
    "$build/fuzz_$t" -merge=1 "fuzz/corpus/$t" "$build/corpus/$t" >"$build/merge_$t.log" 2>&1
    echo "fuzz_$t: kept corpus now $(find "fuzz/corpus/$t" -type f | wc -l) inputs"
  fi
done
exit "$status"
