#!/usr/bin/env bash
# Whole-run benchmark of the streaming run against `wc -l`: generates the
# CR LF game files (about 200 MB with some 25,000 players, the same file ten
# times over, about 1 GB with some 120,000 players and about 1 GB with some
# 300,000 players drawn uniformly), then for each one times `wc -l` and
# complete kalvoro runs (no terminal, console to /dev/null) on the cached
# file, and reports the best and the median wall time of the runs (5 by
# default; `wc -l`, `cat` and the binaries take turns, so that a busy spell
# hits them all), the CPU time of the best run and the largest peak RSS.
# With BENCH_CORES (for example "2 4 8 all") each series runs again with
# every command held to that many processors (taskset), to show how the
# run scales.
#   scripts/bench_stream.sh [build-dir] [runs] [binary ...]
# With binaries given, each is run in turn (for a before/after comparison);
# otherwise the build's kalvoro. The files go to a temporary directory under
# /tmp that is removed afterwards (about 4.5 GB while it runs); with
# BENCH_FILES=dir they are made there once and kept for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-5}"
shift 2 || shift $# || true
binaries=("$@")
if ((${#binaries[@]} == 0)); then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  ninja -C "$build" kalvoro >/dev/null
  binaries=("$(realpath "$build/kalvoro")")
fi

if [ -n "${BENCH_FILES:-}" ]; then
  work="$BENCH_FILES"
  mkdir -p "$work"
else
  work="$(mktemp -d /tmp/kalvoro_bench_XXXXXX)"
  trap 'rm -rf "$work"' EXIT
fi
gen() {  # games players file
  [ -s "$work/$3" ] || python3 scripts/gen_pgn.py --games "$1" --players "$2" --seed 7 --out "$work/$3"
}
gen 300000 25000 200mb.pgn
[ -s "$work/200mb-x10.pgn" ] ||
  for _ in 1 2 3 4 5 6 7 8 9 10; do cat "$work/200mb.pgn"; done >"$work/200mb-x10.pgn"
gen 1500000 120000 1gb-120k.pgn
gen 1500000 300000 1gb-300k.pgn

python3 - "$work" "$runs" "${BENCH_CORES:-all}" "${binaries[@]}" <<'PY'
import os, statistics, subprocess, sys, time
work, runs, cores, binaries = sys.argv[1], int(sys.argv[2]), sys.argv[3].split(), sys.argv[4:]

def run_once(cmd, cwd):
    """Wall time, CPU time and peak RSS of one run.

    The peak RSS is what /usr/bin/time reports for the command itself (the
    rusage of a child forked from Python would count Python's pages too);
    wall and CPU time are measured here, to the microsecond."""
    start = time.perf_counter()
    p = subprocess.Popen(["/usr/bin/time", "-f", "%M"] + cmd, cwd=cwd,
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, start_new_session=True)
    err = p.stderr.read()
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    cpu = usage.ru_utime + usage.ru_stime
    rss = int(err.decode().strip().splitlines()[-1]) / 1024
    return wall, cpu, rss

def summary(samples):
    """Best wall, median wall, CPU of the best run, largest RSS."""
    walls = sorted(s[0] for s in samples)
    best = min(samples, key=lambda s: s[0])
    return best[0], statistics.median(walls), best[1], max(s[2] for s in samples)

def cat_to_null(path):
    return ["sh", "-c", 'exec cat "$0" >/dev/null', path]

for count, name in [(c, n) for c in cores
                    for n in ("200mb.pgn", "200mb-x10.pgn", "1gb-120k.pgn", "1gb-300k.pgn")]:
    path = os.path.join(work, name)
    subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)  # into the page cache
    held = [] if count == "all" else ["taskset", "-c", f"0-{int(count) - 1}"]
    commands = [held + ["wc", "-l", path], held + cat_to_null(path)] + [held + [b, name] for b in binaries]
    samples = [[] for _ in commands]
    for _ in range(runs):
        for i, cmd in enumerate(commands):
            samples[i].append(run_once(cmd, work))
    wc = summary(samples[0])
    size = os.path.getsize(path) / 1e6
    print(f"{name}: {size:.0f} MB, {count} cores")
    print(f"  {'wc -l':<22} wall best {wc[0]*1000:6.0f} median {wc[1]*1000:6.0f} ms"
          f"  cpu {wc[2]*1000:6.0f} ms  rss {wc[3]:6.1f} MiB")
    c = summary(samples[1])
    print(f"  {'cat':<22} wall best {c[0]*1000:6.0f} median {c[1]*1000:6.0f} ms"
          f"  cpu {c[2]*1000:6.0f} ms  = {c[0]/wc[0]:4.2f} x (median {c[1]/wc[1]:4.2f} x) wc -l")
    for binary, s in zip(binaries, samples[2:]):
        r = summary(s)
        rows = (os.path.getsize(os.path.join(work, "kalv-alphab.txt")) - 1) // 53
        label = os.path.basename(os.path.dirname(binary)) + "/" + os.path.basename(binary)
        print(f"  {label:<22} wall best {r[0]*1000:6.0f} median {r[1]*1000:6.0f} ms"
              f"  cpu {r[2]*1000:6.0f} ms  rss {r[3]:6.1f} MiB"
              f"  = {r[0]/wc[0]:4.2f} x (median {r[1]/wc[1]:4.2f} x) wc -l; {rows} players,"
              f" budget 150 B/player + 12 MiB = {(150*rows)/2**20 + 12:6.1f} MiB")
    sys.stdout.flush()
PY
