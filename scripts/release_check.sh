#!/usr/bin/env bash
# Builds the release twice, in two folders and at two times, and requires the
# same bytes for every file (SHA256SUMS compared); then checks what the files
# hold:
#   - each Linux tarball: one folder with kalvoro, kalvoro.1 and README.txt,
#     in name order, owner root, fixed modes; kalvoro statically linked for its architecture
#     (no dynamic section, no program interpreter); unpacked into a folder
#     whose name has blanks and non-ASCII characters, it runs from there in an
#     empty folder with an empty environment (the ARM64 one under qemu-user)
#     and writes the listings of examples/club.pgn, the same bytes on both
#     architectures as from the Debian packages' programs;
#   - each Debian package: its name, version and architecture, no
#     dependencies, the program and the manual page under /usr;
#   - the Windows zip: kalvoro.exe, README-windows.txt and kalvoro.txt in one
#     folder (scripts/windows_e2e.sh runs a zip's program under Wine);
#   - the web zip: kalvoro.html and README-web.txt in one folder; the page
#     runs the example in headless Chromium with the Linux listings (with a
#     native build in LINUX_BUILD_DIR, default build, and tests/web's
#     packages);
#   - one version everywhere: the project's version in CMakeLists.txt names
#     every file and is the one the manual page and the read-mes state.
#
#   scripts/release_check.sh [WORK_DIR]     (default: a temporary folder)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
work="${1:-}"
if [ -z "$work" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
work="$(realpath -m "$work")"

step() { printf '\n== %s (%ds so far)\n' "$1" "$SECONDS"; }
fail() {
  echo "release_check: $*" >&2
  exit 1
}

version="$(sed -n 's/^project(kalvoro VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || fail "no project version in CMakeLists.txt"

step "release, first build"
scripts/release.sh "$work/first"
sleep 2 # a later time stamp, were any taken from the clock
step "release, second build in another folder"
scripts/release.sh "$work/second folder"
first="$work/first/files"
cmp "$first/SHA256SUMS" "$work/second folder/files/SHA256SUMS" ||
  fail "two builds of the same commit differ: $(diff "$first/SHA256SUMS" "$work/second folder/files/SHA256SUMS")"
(cd "$first" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"
want="SHA256SUMS kalvoro-$version-linux-aarch64.tar.gz kalvoro-$version-linux-x86_64.tar.gz "
want+="kalvoro-$version-web.zip kalvoro-$version-win64.zip kalvoro_${version}_amd64.deb kalvoro_${version}_arm64.deb"
[ "$(cd "$first" && ls | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')" = "$want" ] ||
  fail "release folder holds: $(ls "$first")"
echo "both builds: the same bytes"

step "one version"
grep -q "^\.TH KALVORO 1 [0-9-]* \"kalvoro $version\"" docs/kalvoro.1 || fail "docs/kalvoro.1 does not state $version"
head -1 docs/README-windows.txt | grep -qx "kalvoro $version for Windows" ||
  fail "docs/README-windows.txt does not state $version"
grep -q "kalvoro-$version-web.zip" docs/README-windows.txt || fail "docs/README-windows.txt names another web zip"

qemu="$(command -v qemu-aarch64 || command -v qemu-aarch64-static)"
game="$root/examples/club.pgn"
# A user's folder: blanks and non-ASCII characters in its name.
userDir="$work/Club laptop/Schach – Ärger"
runs="$work/runs"
mkdir -p "$userDir" "$runs"

# runIn DIR PROGRAM...: the program on the bundled example, in an empty
# folder, with an empty environment and no terminal.
runIn() {
  local dir="$1"
  shift
  mkdir -p "$dir"
  [ -z "$(ls -A "$dir")" ] || fail "$dir is not empty"
  (cd "$dir" && setsid -w env -i "$@" "$game" </dev/null >console.out 2>console.err) ||
    fail "$* failed: $(cat "$dir/console.err")"
  [ ! -s "$dir/console.err" ] || fail "$* wrote to its error stream: $(cat "$dir/console.err")"
}

for arch in x86_64 aarch64; do
  step "Linux $arch tarball"
  tarball="$first/kalvoro-$version-linux-$arch.tar.gz"
  top="kalvoro-$version-linux-$arch"
  listed="$(tar -tvzf "$tarball" --numeric-owner | awk '{print $1, $2, $6}' | tr '\n' ';')"
  # In name order, byte by byte.
  expected="drwxr-xr-x 0/0 $top/;-rw-r--r-- 0/0 $top/README.txt;-rwxr-xr-x 0/0 $top/kalvoro;"
  expected+="-rw-r--r-- 0/0 $top/kalvoro.1;"
  [ "$listed" = "$expected" ] || fail "$tarball holds: $listed"
  tar -xzf "$tarball" -C "$userDir"
  program="$userDir/$top/kalvoro"
  case "$arch" in
    x86_64) machine="Advanced Micro Devices X86-64" launcher=() ;;
    aarch64) machine="AArch64" launcher=("$qemu") ;;
  esac
  readelf -h "$program" | grep -q "Machine: *$machine" || fail "$program is not for $arch"
  ! readelf -d "$program" | grep -q NEEDED || fail "$program needs shared libraries"
  ! readelf -l "$program" | grep -q INTERP || fail "$program names a program interpreter"
  file "$program" | grep -q 'statically linked' || fail "file: $(file "$program")"
  grep -q "^kalvoro $version for Linux ($arch)$" "$userDir/$top/README.txt" || fail "README.txt of $arch"
  cmp -s "$userDir/$top/kalvoro.1" docs/kalvoro.1 || fail "the tarball's kalvoro.1 is not docs/kalvoro.1"
  runIn "$runs/tarball-$arch" "${launcher[@]}" "$program"

  step "Debian package for $arch"
  case "$arch" in x86_64) debArch=amd64 ;; aarch64) debArch=arm64 ;; esac
  deb="$first/kalvoro_${version}_$debArch.deb"
  for field in "Package:kalvoro" "Version:$version" "Architecture:$debArch" "Depends:"; do
    [ "$(dpkg-deb -f "$deb" "${field%%:*}")" = "${field#*:}" ] || fail "$deb: ${field%%:*} is $(dpkg-deb -f "$deb" "${field%%:*}")"
  done
  dpkg -x "$deb" "$work/deb-$arch"
  cmp "$work/deb-$arch/usr/bin/kalvoro" "$program" || fail "the $debArch package's program is not the tarball's"
  [ -f "$work/deb-$arch/usr/share/man/man1/kalvoro.1.gz" ] || fail "$deb has no manual page"
done

step "the same listings from both architectures"
for f in kalv-alphab.txt kalv-elo.txt kalv-kalv.txt kalv-diff.txt console.out; do
  cmp "$runs/tarball-x86_64/$f" "$runs/tarball-aarch64/$f" || fail "$f differs between x86_64 and aarch64"
done
[ "$(stat -c %s "$runs/tarball-x86_64/kalv-alphab.txt")" -eq $((6 * 53 + 1)) ] ||
  fail "kalv-alphab.txt does not list the example's six players"
head -c 53 "$runs/tarball-x86_64/kalv-alphab.txt" |
  cmp -s - <(printf '\r\n Brandt, Felix              1875  1355  -520     4 ') ||
  fail "kalv-alphab.txt does not begin with the example's first row"

step "Windows zip"
zip="$first/kalvoro-$version-win64.zip"
listed="$(unzip -Z1 "$zip" | tr '\n' ' ')"
expected="kalvoro-$version-win64/README-windows.txt kalvoro-$version-win64/kalvoro.exe kalvoro-$version-win64/kalvoro.txt "
[ "$listed" = "$expected" ] || fail "$zip holds: $listed"

step "web zip"
zip="$first/kalvoro-$version-web.zip"
listed="$(unzip -Z1 "$zip" | tr '\n' ' ')"
expected="kalvoro-$version-web/README-web.txt kalvoro-$version-web/kalvoro.html "
[ "$listed" = "$expected" ] || fail "$zip holds: $listed"
unzip -q "$zip" -d "$userDir"
page="$userDir/kalvoro-$version-web/kalvoro.html"
grep -q "<title>kalvoro $version</title>" "$page" || fail "the page does not state $version"
head -1 "$userDir/kalvoro-$version-web/README-web.txt" | grep -qx "kalvoro $version in a web browser" ||
  fail "README-web.txt does not state $version"
linux="$(realpath -m "${LINUX_BUILD_DIR:-build}")"
if [ ! -f "$linux/CMakeCache.txt" ]; then
  cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$linux" -j "$(nproc)" --target kalvoro kalvoro_fault_driver kalvoro_linux_screen >/dev/null
npm ci --no-audit --no-fund --loglevel=error
setsid -w node tests/web/page_test.mjs --page "$page" --linux "$linux/kalvoro" --screen "$linux/kalvoro_linux_screen" \
  --fault-driver "$linux/kalvoro_fault_driver" --source "$root" --artefacts "$work/web-artefacts" --only 'the shipped page' \
  </dev/null || fail "the web zip's page does not run the example as Linux does"

step "release_check: all passed"
