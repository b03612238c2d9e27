#!/usr/bin/env bash
# The Windows program end to end under Wine, driven from the Linux test build:
#   1. the end-to-end suite (e2e_tests) against kalvoro.exe, no console: the
#      cases that need a pseudo-terminal, POSIX signals or resource limits
#      skip themselves; every failure point through the Windows program's
#      fault driver (kalvoro_fault_driver.exe);
#   2. the Windows-only cases (windows_e2e_tests): exact command lines through
#      launch.exe, file attributes, wildcards, device and path names, files
#      held by another process, a listing on a full disk (a small tmpfs
#      mounted here, which needs root);
#   3. the release: CPack's kalvoro-<version>-win64.zip, unpacked into a fresh
#      folder, holds exactly kalvoro.exe (importing system libraries only),
#      README-windows.txt and kalvoro.txt (CR LF line ends), and its
#      kalvoro.exe writes on examples/club.pgn the same four listings and
#      console bytes as the Linux build.
#
#   scripts/windows_e2e.sh [CROSS_BUILD_DIR [LINUX_BUILD_DIR]]
#
# Defaults: build-win (made with cmake/mingw-w64.cmake if it has no cache
# yet) and build. The targets needed are built in both. Wine runs in a private
# prefix, CROSS_BUILD_DIR/wineprefix, with one wineserver for the whole run.
# Extra arguments for both test programs: E2E_GTEST_ARGS (e.g.
# --gtest_filter=...).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
cross="$(realpath -m "${1:-build-win}")"
linux="$(realpath -m "${2:-build}")"
jobs="$(nproc)"

step() { printf '\n== %s (%ds so far)\n' "$1" "$SECONDS"; }

scripts/setup.sh test windows
for tool in wine wineserver; do
  command -v "$tool" >/dev/null || { echo "windows_e2e: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done

step "builds"
if [ ! -f "$cross/CMakeCache.txt" ]; then
  cmake -S . -B "$cross" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKALVORO_WERROR="${KALVORO_WERROR:-OFF}" >/dev/null
fi
cmake --build "$cross" -j "$jobs" --target kalvoro kalvoro_fault_driver launch kalvoro_windows_docs
if [ ! -f "$linux/CMakeCache.txt" ]; then
  cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKALVORO_WERROR="${KALVORO_WERROR:-OFF}" >/dev/null
fi
cmake --build "$linux" -j "$jobs" --target kalvoro e2e_tests windows_e2e_tests

exe="$(find "$cross" -maxdepth 2 -name kalvoro.exe -not -path '*/_CPack_Packages/*' | head -n 1)"
launcher="$(find "$cross" -maxdepth 2 -name launch.exe | head -n 1)"
[ -n "$exe" ] && [ -n "$launcher" ] || { echo "windows_e2e: kalvoro.exe or launch.exe not built in $cross" >&2; exit 1; }

# A private prefix: never the user's own, never a display, no downloads of
# Wine's add-ons; one wineserver for every run.
export WINEPREFIX="$cross/wineprefix" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
unset DISPLAY WAYLAND_DISPLAY
step "wine prefix $WINEPREFIX"
# A new prefix is made once. Its serial and parallel ports (COM1..9, LPT1..9)
# are mapped to a path that does not exist, so that a test naming a device
# never reaches the machine's own ports (Wine maps /dev/ttyS0 to COM1 by
# default, and reading it waits for ever).
if [ ! -f "$WINEPREFIX/kalvoro-ports.reg" ]; then
  # wineboot complains about the 32-bit half that a 64-bit-only Wine lacks;
  # the prefix is usable all the same.
  [ -f "$WINEPREFIX/system.reg" ] || setsid wineboot -i </dev/null >"$cross/wineboot.log" 2>&1 || true
  [ -d "$WINEPREFIX/dosdevices" ] || { cat "$cross/wineboot.log"; exit 1; }
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n'
    for n in 1 2 3 4 5 6 7 8 9; do printf '"COM%d"="/nonexistent/kalvoro-no-port"\r\n"LPT%d"="/nonexistent/kalvoro-no-port"\r\n' "$n" "$n"; done
  } >"$WINEPREFIX/ports.reg.new"
  setsid wine reg import "$WINEPREFIX/ports.reg.new" </dev/null >>"$cross/wineboot.log" 2>&1
  wineserver -k >/dev/null 2>&1 || true
  rm -f "$WINEPREFIX"/dosdevices/com* "$WINEPREFIX"/dosdevices/lpt*
  mv "$WINEPREFIX/ports.reg.new" "$WINEPREFIX/kalvoro-ports.reg"
fi
setsid wineserver -p </dev/null >/dev/null 2>&1
smallDisk=""
cleanUp() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$smallDisk" ]; then umount "$smallDisk" 2>/dev/null || true; rmdir "$smallDisk" 2>/dev/null || true; fi
}
trap cleanUp EXIT
# The first Wine program starts Wine's own services, which live on with the
# standard streams it had: started here, they hold /dev/null and not a test's
# pipes, which would then never end.
setsid wine "$launcher" </dev/null >/dev/null 2>&1 || true
# A small file system for the full-disk case (a tmpfs: needs root; without it
# that case skips).
smallDisk="$(mktemp -d /tmp/kalvoro-small-disk-XXXXXX)"
if mount -t tmpfs -o size=256k,mode=0755 kalvoro-small-disk "$smallDisk" 2>/dev/null; then
  export KALVORO_E2E_SMALL_DISK="$smallDisk"
else
  rmdir "$smallDisk"
  smallDisk=""
  echo "windows_e2e: no tmpfs could be mounted; the full-disk case skips"
fi

status=0
run() { # name, then the command: runs it, remembers a failure, goes on
  local name="$1"
  shift
  step "$name"
  "$@" || { echo "windows_e2e: FAILED: $name" >&2; status=1; }
}

faultExe="$cross/kalvoro_fault_driver.exe"
export KALVORO_E2E_EXE="$exe" KALVORO_E2E_LAUNCHER="$launcher" KALVORO_E2E_FAULT_EXE="$faultExe"
# shellcheck disable=SC2086
run "end-to-end suite against $exe" setsid -w "$linux/e2e_tests" ${E2E_GTEST_ARGS:-} </dev/null
# shellcheck disable=SC2086
run "Windows-only cases" setsid -w "$linux/windows_e2e_tests" ${E2E_GTEST_ARGS:-} </dev/null
unset KALVORO_E2E_EXE KALVORO_E2E_LAUNCHER KALVORO_E2E_FAULT_EXE

checkZip() {
  local version zip work
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$cross/CMakeCache.txt")"
  rm -rf "$cross/package"
  cpack --config "$cross/CPackConfig.cmake" -B "$cross/package" >"$cross/cpack.log" 2>&1 ||
    { cat "$cross/cpack.log"; return 1; }
  zip="$cross/package/kalvoro-$version-win64.zip"
  [ -f "$zip" ] || { echo "no $zip"; ls "$cross/package"; return 1; }
  work="$(mktemp -d)"
  # shellcheck disable=SC2064
  trap "rm -rf '$work'; cleanUp" EXIT
  mkdir "$work/unpacked" "$work/win" "$work/linux"
  (cd "$work/unpacked" && cmake -E tar xf "$zip")
  local top="$work/unpacked/kalvoro-$version-win64"
  local listed
  listed="$(cd "$work/unpacked" && find . -mindepth 1 | sort | tr '\n' ' ')"
  local want="./kalvoro-$version-win64 ./kalvoro-$version-win64/README-windows.txt "
  want+="./kalvoro-$version-win64/kalvoro.exe ./kalvoro-$version-win64/kalvoro.txt "
  [ "$listed" = "$want" ] || { echo "zip holds: $listed"; echo "expected:  $want"; return 1; }
  for text in README-windows.txt kalvoro.txt; do
    # Every line ends with CR LF, and there are lines.
    [ "$(grep -c $'\r$' "$top/$text")" -gt 10 ] && ! grep -q $'[^\r]$' "$top/$text" ||
      { echo "$text: not CR LF text"; return 1; }
  done
  # Static: the program imports nothing but the system's own libraries.
  local dlls
  dlls="$(x86_64-w64-mingw32-objdump -p "$top/kalvoro.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')"
  for dll in $dlls; do
    case "$dll" in
      kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ucrtbase.dll | api-ms-win-*) ;;
      *) echo "kalvoro.exe needs $dll beside it (imports: $dlls)"; return 1 ;;
    esac
  done
  cp examples/club.pgn "$work/win/" && cp examples/club.pgn "$work/linux/"
  (cd "$work/win" && setsid -w wine "$top/kalvoro.exe" club.pgn </dev/null >console.out 2>console.err) ||
    { echo "kalvoro.exe from the zip failed: $(cat "$work/win/console.err")"; return 1; }
  (cd "$work/linux" && setsid -w "$linux/kalvoro" club.pgn </dev/null >console.out 2>console.err)
  for f in kalv-alphab.txt kalv-elo.txt kalv-kalv.txt kalv-diff.txt console.out console.err; do
    cmp "$work/win/$f" "$work/linux/$f" || { echo "$f differs from the Linux build's"; return 1; }
  done
  [ "$(stat -c %s "$work/win/kalv-alphab.txt")" -eq $((6 * 53 + 1)) ] ||
    { echo "kalv-alphab.txt does not list the example's six players"; return 1; }
  echo "$(basename "$zip"): kalvoro.exe (imports: $dlls), README-windows.txt, kalvoro.txt;"
  echo "its kalvoro.exe writes on examples/club.pgn the Linux build's listings and console bytes"
}
run "release zip" checkZip

step "done"
if [ "$status" -eq 0 ]; then echo "windows_e2e: all passed"; else echo "windows_e2e: FAILED" >&2; fi
exit "$status"
