#!/usr/bin/env bash
# Installs kalvoro from a finished build into a scratch prefix, checks the
# installed tree and the manual page, builds the Debian package, unpacks it
# into a scratch root and runs the packaged binary on the bundled example
# without a terminal.
#
# usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION [CMAKE] [CPACK]
set -euo pipefail

build=$1
source=$2
version=$3
cmake=${4:-cmake}
cpack=${5:-cpack}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Lists a tree, one relative path a line, directories included.
tree() { (cd "$1" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort); }

# An empty stderr is the measure of "no warnings".
expectQuiet() {
  local what=$1
  shift
  local err
  err=$("$@" 2>&1 >/dev/null) || fail "$what exited with an error: $err"
  [[ -z $err ]] || fail "$what warns: $err"
}

# 1. The installed tree holds the binary and the manual page, nothing else.
"$cmake" --install "$build" --prefix "$scratch/prefix" >/dev/null
expected=$'bin\nbin/kalvoro\nshare\nshare/man\nshare/man/man1\nshare/man/man1/kalvoro.1.gz'
actual=$(tree "$scratch/prefix")
[[ $actual == "$expected" ]] || fail $'installed tree differs:\n'"$actual"
[[ -x $scratch/prefix/bin/kalvoro ]] || fail "bin/kalvoro is not executable"

# 2. The manual page renders without warnings.
page=$scratch/prefix/share/man/man1/kalvoro.1.gz
gzip -dc "$page" >"$scratch/kalvoro.1"
expectQuiet "groff" groff -z -ww -man "$scratch/kalvoro.1"
if command -v man >/dev/null; then
  export LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat
  expectQuiet "man" man --warnings -l "$page"
  shown=$(man -l "$page" 2>/dev/null)
  [[ $shown == *"achieved ratings of the players"* ]] || fail "man -l shows no NAME line"
  unset LC_ALL
else
  echo "man is not installed: man -l skipped"
fi

# 3. The Debian package: its control fields and its content.
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/pkg" >/dev/null
debs=("$scratch"/pkg/kalvoro_*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f ${debs[0]} ]]; then fail "cpack made no single kalvoro .deb"; fi
deb=${debs[0]}
[[ $(dpkg-deb -f "$deb" Package) == kalvoro ]] || fail "package name"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "package version"
[[ $(dpkg-deb -f "$deb" Maintainer) == "kalvoro developers" ]] || fail "maintainer"
# A static program depends on nothing; one linked to the shared runtime on
# the libraries it names.
depends=$(dpkg-deb -f "$deb" Depends)
if readelf -d "$build/kalvoro" | grep -q NEEDED; then
  [[ $depends == *libc6* && $depends == *libstdc++6* ]] || fail "depends: $depends"
else
  [[ -z $depends ]] || fail "depends of a static program: $depends"
fi

dpkg -x "$deb" "$scratch/root"
expected=$'usr\nusr/bin\nusr/bin/kalvoro\nusr/share\nusr/share/man\nusr/share/man/man1\nusr/share/man/man1/kalvoro.1.gz'
actual=$(tree "$scratch/root")
[[ $actual == "$expected" ]] || fail $'package content differs:\n'"$actual"
cmp -s <(gzip -dc "$scratch/root/usr/share/man/man1/kalvoro.1.gz") "$source/docs/kalvoro.1" ||
  fail "packaged manual page differs from docs/kalvoro.1"

# 4. The packaged binary does the whole job without a terminal.
mkdir "$scratch/run"
status=0
(cd "$scratch/run" &&
  setsid -w "$scratch/root/usr/bin/kalvoro" "$source/examples/club.pgn" \
    </dev/null >"$scratch/console.txt" 2>"$scratch/errors.txt") || status=$?
((status == 0)) || fail "packaged kalvoro exited with $status: $(cat "$scratch/errors.txt")"
[[ ! -s $scratch/errors.txt ]] || fail "error stream: $(cat "$scratch/errors.txt")"
for f in kalv-alphab.txt kalv-elo.txt kalv-kalv.txt kalv-diff.txt; do
  file=$scratch/run/$f
  [[ -f $file ]] || fail "$f was not written"
  size=$(stat -c %s "$file")
  ((size > 1 && size % 53 == 1)) || fail "$f has $size bytes, not 53 per player plus 1"
  [[ $(tail -c 1 "$file" | od -An -tx1 | tr -d ' ') == 1a ]] || fail "$f does not end with 0x1A"
done
grep -q 'The following files has been written:' "$scratch/console.txt" ||
  fail "no closing summary on the console"

echo "package test passed"
