#!/usr/bin/env bash
# Whole-run benchmark: generates a CR LF game file of about 1 GB (some
# millions of games, a few hundred thousand players), then times a complete
# kalvoro run on it (no terminal, console to /dev/null) against `wc -l` on the
# same cached file, and reports the peak resident memory against the budget of
# 200 bytes per player plus 16 MiB, whatever the number of games.
# scripts/bench_stream.sh runs the whole set of files (200 MB, ten times
# that, 1 GB with 120,000 and with 300,000 players).
#   scripts/bench_run.sh [build-dir] [games] [players]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
games="${2:-1600000}"
players="${3:-300000}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" kalvoro >/dev/null
binary="$(realpath "$build/kalvoro")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
file="$work/games.pgn"
python3 scripts/gen_pgn.py --games "$games" --players "$players" --seed 7 --out "$file"
cat "$file" >/dev/null  # into the page cache

best() {  # best wall time in seconds of three runs of a command
  local best=999999
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    best=$(python3 -c "print(min($best, $end - $start))")
  done
  echo "$best"
}

wc_time=$(best sh -c "wc -l '$file' >/dev/null")
run_time=$(best sh -c "cd '$work' && setsid -w '$binary' games.pgn </dev/null >/dev/null 2>&1")
peak_kb=$(cd "$work" && setsid -w /usr/bin/time -f %M "$binary" games.pgn </dev/null 2>&1 >/dev/null | tail -n 1)
rows=$(( ($(stat -c %s "$work/kalv-alphab.txt") - 1) / 53 ))

python3 - "$file" "$games" "$rows" "$wc_time" "$run_time" "$peak_kb" <<'PY'
import os, sys
path, games, rows, wc, run, peak_kb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]), int(sys.argv[6])
size = os.path.getsize(path) / 1e6
budget = 200 * rows + 16 * 2**20
print(f"file: {size:.0f} MB, {games} games, {rows} players")
print(f"wc -l:      {wc * 1000:8.0f} ms")
print(f"kalvoro:    {run * 1000:8.0f} ms   ratio {run / wc:.2f} (target <= 2)")
print(f"peak RSS:   {peak_kb / 1024:8.1f} MiB; budget 200 B/player + 16 MiB = {budget / 2**20:.1f} MiB")
PY
