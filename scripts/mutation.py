#!/usr/bin/env python3
"""The project's own mutation run: faults planted in the core, one at a time.

Each mutant changes one place of one line of src/ (the Windows and web
folders and the tests beside the code left out) that the suites execute, by
one of six kinds: a relational operator changed, + and - swapped, an integer
constant raised by one, a condition negated, a call or an assignment
deleted, && and || swapped. The run copies the tree (the committed tree, or
with --copy-changes the working tree as it is) into a folder of its own,
builds it once per worker, and for each mutant plants the fault, builds,
runs the unit and end-to-end tests (ctest, stopping at the first failure),
and takes the fault out again. A mutant whose build fails is left out of
the figures; one that every test passes is a survivor.

Which lines the suites execute comes from gcovr's line data of a coverage
build (scripts/coverage.sh writes BUILD/coverage.json); without --coverage
the run makes one in its copy first. The mutants are drawn from every place
of every executed line in an order that the seed and each mutant's own text
decide: the same seed gives the same mutants, and a change to the sources
moves only the mutants of the lines it changes.

tests/mutation_judgement.json judges survivors of the kept seeds, each by
its file, the line's text and the mutated text: "equivalent" (no input can
tell it, and why), "speed-only" (what differs). A survivor without a
judgement is reported as such and makes the exit status 1.

  scripts/mutation.py --seed 1 --count 100                   the whole run, by hand
  scripts/mutation.py --seed 1 --count 4 --jobs 2 --sample   what CI runs
  scripts/mutation.py --seed 1 --recheck WORK/results.json   its survivors again

A --sample run keeps the runner working: it fails when the runner does (a
copy that does not build, a build or test command that cannot run, no
mutant caught), not on survivors, which it lists; the coverage data it is
given may differ from the kept seeds' by a line that one run executes and
another does not, and so may its draw.

The checkout it is run from is never changed; it refuses to start on a tree
with uncommitted changes unless told --copy-changes.
"""

import argparse
import json
import os
import hashlib
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
JUDGEMENT = ROOT / "tests" / "mutation_judgement.json"
CORE_EXCLUDED = re.compile(r"^src/platform/(windows|web)/|_test\.cc$")

# The six kinds. Each is a list of (pattern, replacement) over one line;
# every match of a pattern is a place of its own. The binary operators are
# taken with the blanks the formatter puts around them, so that template
# brackets, pointers and unary signs are not taken for them.
RELATIONAL = [
    (r" < ", " <= "), (r" <= ", " < "), (r" > ", " >= "), (r" >= ", " > "),
    (r" == ", " != "), (r" != ", " == "),
]
ARITHMETIC = [(r" \+ ", " - "), (r" - ", " + "), (r" \+= ", " -= "), (r" -= ", " += ")]
LOGICAL = [(r" && ", " || "), (r" \|\| ", " && ")]
CONSTANT = re.compile(r"(?<![\w.'])(\d+)(u|ull|ul|ll|l|z)?(?![\w.'])", re.IGNORECASE)
CONDITION = re.compile(r"\b(if|while) \((.*)\)( \{| [^{].*;|)$")
DELETABLE = re.compile(r"^(\s*)((?:[\w:.\->\[\]*]+(?:\(.*\))?) ?(?:=|\+=|-=|\|=|&=) .*;|[\w:.\->]+\(.*\);)$")


# A file a mutant's tests write may grow to this and no further: a fault
# that writes without end then fails its test instead of filling the disk.
FILE_LIMIT = 1 << 30


def limit_files():
    resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_LIMIT, FILE_LIMIT))


def run(cmd, cwd=None, check=True, quiet=True, timeout=None, env=None, limited=False):
    out = subprocess.DEVNULL if quiet else None
    result = subprocess.run(cmd, cwd=cwd, stdout=out, stderr=out, timeout=timeout, env=env,
                            preexec_fn=limit_files if limited else None)
    if check and result.returncode != 0:
        raise SystemExit(f"mutation: {' '.join(map(str, cmd))} failed ({result.returncode})")
    return result.returncode


def code_part(line):
    """The line without a // comment and with string and character literals
    blanked, so that no place is found inside them; None for lines that
    hold no code to mutate (preprocessor lines, static_assert, comments)."""
    stripped = line.strip()
    if not stripped or stripped.startswith(("#", "//", "*", "/*", "static_assert")):
        return None
    out = []
    i = 0
    quote = None
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                out.append("  ")
                i += 2
                continue
            out.append(" " if c != quote else c)
            if c == quote:
                quote = None
        elif c in "\"'":
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and line[i - 1].isdigit():
                out.append(c)
            else:
                quote = c
                out.append(c)
        elif line.startswith("//", i):
            break
        else:
            out.append(c)
        i += 1
    return "".join(out)


def places(line):
    """Every mutant of one line: (kind, mutated line)."""
    code = code_part(line)
    if code is None:
        return []
    found = []

    def at(kind, start, end, text):
        found.append((kind, line[:start] + text + line[end:]))

    for kind, table in (("relational", RELATIONAL), ("arithmetic", ARITHMETIC),
                        ("logical", LOGICAL)):
        for pattern, replacement in table:
            for m in re.finditer(pattern, code):
                at(kind, m.start(), m.end(), replacement)
    for m in CONSTANT.finditer(code):
        # Not an array's size, a bit-field's width or a case label's value
        # alone: those are mutated too, as any constant.
        value = int(m.group(1))
        at("constant", m.start(1), m.end(1), str(value + 1))
    m = CONDITION.search(code)
    if m:
        at("condition", m.start(2), m.end(2), "!(" + line[m.start(2):m.end(2)] + ")")
    m = DELETABLE.match(code)
    if m and not code.lstrip().startswith(("return", "case", "throw", "auto ", "const ")) \
            and not re.match(r"^\s*[\w:<>,]+ [\w]+ = ", code):
        # A statement that is an assignment to something declared before it,
        # or a call: deleted whole.
        found.append(("deletion", m.group(1) + "(void)0;"))
    return found


def executed_lines(coverage_json):
    """{file: set of line numbers executed at least once} from gcovr's JSON."""
    data = json.load(open(coverage_json))
    lines = {}
    for f in data["files"]:
        name = f["file"]
        if not name.startswith("src/") or CORE_EXCLUDED.search(name):
            continue
        lines[name] = {l["line_number"] for l in f["lines"] if l["count"] > 0 and not l.get("gcovr/noncode")}
    return lines


def all_mutants(tree, lines):
    mutants = []
    for name in sorted(lines):
        text = (tree / name).read_text().split("\n")
        for number in sorted(lines[name]):
            if number - 1 >= len(text):
                continue
            original = text[number - 1]
            for index, (kind, mutated) in enumerate(places(original)):
                mutants.append({"file": name, "line": number, "kind": kind, "place": index,
                                "original": original.strip(), "mutated": mutated.strip(),
                                "mutatedLine": mutated})
    return mutants


def copy_tree(dest, with_changes):
    dest.mkdir(parents=True)
    if with_changes:
        files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "-z"], cwd=ROOT,
                               check=True, capture_output=True).stdout.split(b"\0")
        for f in filter(None, files):
            src = ROOT / f.decode()
            if src.is_file():
                (dest / f.decode()).parent.mkdir(parents=True, exist_ok=True)
                shutil.copy2(src, dest / f.decode())
    else:
        archive = subprocess.run(["git", "archive", "HEAD"], cwd=ROOT, check=True,
                                 capture_output=True).stdout
        subprocess.run(["tar", "-x", "-C", str(dest)], input=archive, check=True)


def configure(tree, build):
    run(["cmake", "-S", str(tree), "-B", str(build), "-G", "Ninja",
         "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DKALVORO_BENCHMARKS=OFF"])


def test_mutant(tree, build, mutant, test_jobs, log):
    """Plants the mutant, builds, runs the tests (their temporary files in
    a folder of the worker's own, emptied after each mutant, and each file
    held to FILE_LIMIT), and takes the mutant out again."""
    path = tree / mutant["file"]
    original = path.read_text()
    lines = original.split("\n")
    lines[mutant["line"] - 1] = mutant["mutatedLine"]
    path.write_text("\n".join(lines))
    try:
        if run(["cmake", "--build", str(build), "-j", str(test_jobs)], check=False) != 0:
            return "invalid"
        scratch = build / "scratch"
        shutil.rmtree(scratch, ignore_errors=True)
        scratch.mkdir()
        env = dict(os.environ, TMPDIR=str(scratch))
        try:
            failed = run(["ctest", "--test-dir", str(build), "-j", str(test_jobs),
                          "--stop-on-failure", "--timeout", "90"], check=False, timeout=900,
                         env=env, limited=True)
        except subprocess.TimeoutExpired:
            failed = 1
        finally:
            # A program a test started in a session of its own outlives a
            # test killed at its timeout; nothing of this build may run on.
            subprocess.run(["pkill", "-9", "-f", str(build) + "/"], check=False)
            shutil.rmtree(scratch, ignore_errors=True)
        return "caught" if failed else "survived"
    finally:
        path.write_text(original)
        # The file's time moves on, so the next build rebuilds it as it was.
        os.utime(path, None)
        log(f"{mutant['file']}:{mutant['line']} {mutant['kind']}")


def judgement_key(m):
    return (m["file"], m["original"], m["mutated"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("--count", type=int, default=100, help="mutants that build (default 100)")
    parser.add_argument("--jobs", type=int, default=0, help="mutants at once (default: by nproc)")
    parser.add_argument("--coverage", help="gcovr JSON of a coverage build (coverage.json)")
    parser.add_argument("--work", help="the folder for the copies (default: a temporary one)")
    parser.add_argument("--out", help="where the results go (default: WORK/results.json)")
    parser.add_argument("--recheck", help="run again only the survivors of an earlier run's results")
    parser.add_argument("--sample", action="store_true",
                        help="check the runner: list survivors, fail only if nothing is caught")
    parser.add_argument("--copy-changes", action="store_true",
                        help="copy the working tree, uncommitted changes included")
    args = parser.parse_args()

    dirty = subprocess.run(["git", "status", "--porcelain"], cwd=ROOT, capture_output=True,
                           text=True, check=True).stdout.strip()
    if dirty and not args.copy_changes:
        raise SystemExit("mutation: the tree has uncommitted changes; commit them or give "
                         "--copy-changes")
    cores = os.cpu_count() or 2
    jobs = args.jobs or max(1, cores // 4)
    test_jobs = max(1, cores // jobs)
    work = Path(args.work or tempfile.mkdtemp(prefix="kalvoro-mutation-"))
    work.mkdir(parents=True, exist_ok=True)
    print(f"mutation: seed {args.seed}, {args.count} mutants, {jobs} at once, in {work}")

    tree0 = work / "tree0"
    if not tree0.exists():
        copy_tree(tree0, args.copy_changes)
    coverage = args.coverage
    if not coverage:
        run([str(tree0 / "scripts" / "coverage.sh"), str(work / "build-cov")], quiet=False)
        coverage = work / "build-cov" / "coverage.json"
    lines = executed_lines(coverage)
    candidates = all_mutants(tree0, lines)
    # Each mutant's place in the draw comes from the seed and the mutant
    # itself (its file, line and change), not from its index: a change
    # elsewhere in the tree leaves the draw of the other mutants as it was,
    # so a kept seed's judgements stay with it.
    candidates.sort(key=lambda m: hashlib.sha256(
        f"{args.seed}\0{m['file']}\0{m['original']}\0{m['mutated']}".encode()).digest())
    print(f"mutation: {len(candidates)} places on {sum(map(len, lines.values()))} executed lines")
    if args.recheck:
        wanted = {(r["file"], r["line"], r["original"], r["mutated"])
                  for r in json.load(open(args.recheck))["mutants"] if r["outcome"] == "survived"}
        candidates = [m for m in candidates
                      if (m["file"], m["line"], m["original"], m["mutated"]) in wanted]
        args.count = len(candidates)
        print(f"mutation: {len(candidates)} survivors of {args.recheck} again")

    trees = [tree0] + [work / f"tree{i}" for i in range(1, jobs)]
    for tree in trees[1:]:
        if not tree.exists():
            shutil.copytree(tree0, tree, symlinks=True)
    builds = [work / f"build{i}" for i in range(jobs)]
    with ThreadPoolExecutor(jobs) as pool:
        list(pool.map(lambda tb: (configure(*tb), run(["cmake", "--build", str(tb[1]),
                                                         "-j", str(test_jobs)])), zip(trees, builds)))

    judged = {}
    if JUDGEMENT.exists():
        for j in json.load(open(JUDGEMENT))["survivors"]:
            judged[judgement_key(j)] = j
    results = []
    lock = threading.Lock()
    state = {"next": 0, "valid": 0}
    start = time.time()

    def log(text):
        with lock:
            print(f"  [{len(results)}] {text}", flush=True)

    def worker(i):
        while True:
            with lock:
                if state["valid"] >= args.count or state["next"] >= len(candidates):
                    return
                mutant = candidates[state["next"]]
                state["next"] += 1
            outcome = test_mutant(trees[i], builds[i], mutant, test_jobs, log)
            with lock:
                if outcome != "invalid":
                    if state["valid"] >= args.count:
                        return
                    state["valid"] += 1
                record = {k: mutant[k] for k in ("file", "line", "kind", "original", "mutated")}
                record["outcome"] = outcome
                if outcome == "survived":
                    j = judged.get(judgement_key(mutant))
                    record["judgement"] = j["verdict"] if j else None
                results.append(record)

    with ThreadPoolExecutor(jobs) as pool:
        list(pool.map(worker, range(jobs)))

    valid = [r for r in results if r["outcome"] != "invalid"]
    caught = [r for r in valid if r["outcome"] == "caught"]
    survivors = [r for r in valid if r["outcome"] == "survived"]
    unjudged = [r for r in survivors if not r.get("judgement")]
    out = Path(args.out or work / "results.json")
    json.dump({"seed": args.seed, "mutants": results}, open(out, "w"), indent=1)
    print(f"mutation: seed {args.seed}: {len(valid)} mutants ({len(results) - len(valid)} did "
          f"not build), {len(caught)} caught, {len(survivors)} survived "
          f"({len(survivors) - len(unjudged)} judged equivalent or speed-only), "
          f"{time.time() - start:.0f} s; results in {out}")
    for r in unjudged:
        print(f"  survivor: {r['file']}:{r['line']} {r['kind']}: {r['original']}  ->  "
              f"{r['mutated']}")
    if args.sample:
        sys.exit(0 if caught else 1)
    sys.exit(1 if unjudged else 0)


if __name__ == "__main__":
    main()
