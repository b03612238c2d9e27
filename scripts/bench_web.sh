#!/usr/bin/env bash
# The page's speed and memory against the native program's (best / median
# wall time, memory), in headless Chromium, on the benchmark files of
# scripts/bench_stream.sh: about 200 MB with some 25,000 players and about
# 1 GB with some 120,000 players.
#   scripts/bench_web.sh [WEB_BUILD_DIR [LINUX_BUILD_DIR [RUNS]]]
# BENCH_FILES=dir keeps the files there for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
web="${1:-build-web}"
linux="${2:-build}"
runs="${3:-3}"
work="${BENCH_FILES:-}"
if [ -z "$work" ]; then
  work="$(mktemp -d /tmp/kalvoro_bench_XXXXXX)"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
[ -s "$work/200mb.pgn" ] || python3 scripts/gen_pgn.py --games 300000 --players 25000 --seed 7 --out "$work/200mb.pgn"
[ -s "$work/1gb-120k.pgn" ] || python3 scripts/gen_pgn.py --games 1500000 --players 120000 --seed 7 --out "$work/1gb-120k.pgn"
scripts/setup.sh browser
npm ci --no-audit --no-fund --loglevel=error
node bench/page_bench.mjs "$web/kalvoro-test.html" "$linux/kalvoro" "$runs" "$work/200mb.pgn" "$work/1gb-120k.pgn"
