#!/usr/bin/env bash
# Whole-run benchmark of the streaming run against `wc -l`: generates the
# CR LF game files (about 200 MB with some 25,000 players, the same file ten
# times over, about 1 GB with some 120,000 players and about 1 GB with some
# 300,000 players drawn uniformly), then for each one times `wc -l` and
# complete kalvoro runs (no terminal, console to /dev/null) on the cached
# file, best of a few runs, and reports wall time, CPU time and peak RSS.
# The machine may be shared: the best of the runs is the figure to quote.
#   scripts/bench_stream.sh [build-dir] [runs] [binary ...]
# With binaries given, each is run in turn (for a before/after comparison);
# otherwise the build's kalvoro. The files go to a temporary directory under
# /tmp that is removed afterwards (about 4.5 GB while it runs).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-3}"
shift 2 || shift $# || true
binaries=("$@")
if ((${#binaries[@]} == 0)); then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  ninja -C "$build" kalvoro >/dev/null
  binaries=("$(realpath "$build/kalvoro")")
fi

work="$(mktemp -d /tmp/kalvoro_bench_XXXXXX)"
trap 'rm -rf "$work"' EXIT
python3 scripts/gen_pgn.py --games 300000 --players 25000 --seed 7 --out "$work/200mb.pgn"
for _ in 1 2 3 4 5 6 7 8 9 10; do cat "$work/200mb.pgn"; done >"$work/200mb-x10.pgn"
python3 scripts/gen_pgn.py --games 1500000 --players 120000 --seed 7 --out "$work/1gb-120k.pgn"
python3 scripts/gen_pgn.py --games 1500000 --players 300000 --seed 7 --out "$work/1gb-300k.pgn"

python3 - "$work" "$runs" "${binaries[@]}" <<'PY'
import os, subprocess, sys, time
work, runs, binaries = sys.argv[1], int(sys.argv[2]), sys.argv[3:]

def measure(cmd, cwd):
    """Best wall time and the CPU time of that run; the largest peak RSS.

    The peak RSS is what /usr/bin/time reports for the command itself (the
    rusage of a child forked from Python would count Python's pages too);
    wall and CPU time are measured here, to the microsecond."""
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        p = subprocess.Popen(["/usr/bin/time", "-f", "%M"] + cmd, cwd=cwd,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, start_new_session=True)
        err = p.stderr.read()
        _, status, usage = os.wait4(p.pid, 0)
        wall = time.perf_counter() - start
        cpu = usage.ru_utime + usage.ru_stime
        rss = int(err.decode().strip().splitlines()[-1]) / 1024
        if best is None or wall < best[0]:
            best = (wall, cpu, rss if best is None else max(rss, best[2]))
        else:
            best = (best[0], best[1], max(best[2], rss))
    return best

for name in ("200mb.pgn", "200mb-x10.pgn", "1gb-120k.pgn", "1gb-300k.pgn"):
    path = os.path.join(work, name)
    subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)  # into the page cache
    wc = measure(["wc", "-l", path], work)
    size = os.path.getsize(path) / 1e6
    print(f"{name}: {size:.0f} MB")
    print(f"  wc -l      wall {wc[0]*1000:7.0f} ms  cpu {wc[1]*1000:7.0f} ms  rss {wc[2]:7.1f} MiB")
    for binary in binaries:
        r = measure([binary, name], work)
        rows = (os.path.getsize(os.path.join(work, "kalv-alphab.txt")) - 1) // 53
        label = os.path.basename(os.path.dirname(binary)) + "/" + os.path.basename(binary)
        print(f"  {label:<22} wall {r[0]*1000:7.0f} ms  cpu {r[1]*1000:7.0f} ms  rss {r[2]:7.1f} MiB"
              f"  = {r[0]/wc[0]:5.2f} x wc -l; {rows} players,"
              f" budget 200 B/player + 16 MiB = {(200*rows)/2**20 + 16:6.1f} MiB")
    sys.stdout.flush()
PY
