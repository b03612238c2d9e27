#!/usr/bin/env bash
# Times intake against `wc -l` on the same generated CR LF game file of about
# 200 MB, file cached, and prints the ratios: the line reader alone (every
# line, and only the lines a tag rule can match), the intake loop with an
# action that does nearly nothing, the intake loop with the tag rules filling
# a table of all games, and intake as a run reads (marked lines only, into
# the game table of the game being read).
#   scripts/bench_intake.sh [build-dir] [games]
# The file goes to a temporary directory that is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
games="${2:-300000}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" intake_bench >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
file="$work/games.pgn"
python3 scripts/gen_pgn.py --games "$games" --players 20000 --seed 1 --out "$file"
cat "$file" >/dev/null  # into the page cache

KALVORO_BENCH_FILE="$file" "$build/intake_bench" --benchmark_repetitions=5 \
  --benchmark_format=json --benchmark_out="$work/bench.json" >/dev/null

python3 - "$file" "$work/bench.json" <<'EOF'
import json, os, subprocess, sys, time
path, results = sys.argv[1], sys.argv[2]
best = float("inf")
for _ in range(5):
    start = time.perf_counter()
    subprocess.run(["wc", "-l", path], check=True, stdout=subprocess.DEVNULL)
    best = min(best, time.perf_counter() - start)
runs = json.load(open(results))["benchmarks"]
def fastest(name):
    return min(r["real_time"] for r in runs
               if r["run_name"].split("/")[0] == name and r.get("run_type") == "iteration") / 1000
size = os.path.getsize(path) / 1e6
print(f"file: {size:.0f} MB")
print(f"wc -l:                {best * 1000:7.1f} ms")
for label, name in (("line reader:", "BM_LineReader"), ("marked lines:", "BM_MarkedLineReader"),
                    ("intake loop:", "BM_IntakeLoop"), ("intake, tag rules:", "BM_Intake"),
                    ("streamed intake:", "BM_StreamedIntake")):
    t = fastest(name)
    print(f"{label:21} {t * 1000:7.1f} ms  ({t / best:.2f} x wc -l)")
EOF
