#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for one part of the work, and
# nothing more; does nothing when everything is there already.
#
#   scripts/setup.sh [PART ...]    (default: build)
#
#   build     the native build: cmake, ninja, g++, and GoogleTest, which
#             its configuration finds
#   test      the native tests and benchmarks: the build's part, Google
#             Benchmark, and the package test's groff, man-db and dpkg-dev
#   windows   mingw-w64 cross compilers, and Wine to run their tests
#             (64-bit Wine alone; no i386 architecture is needed)
#   arm64     the ARM64 cross compiler, and qemu-user to run it
#   qemu      qemu-user, which runs the x86-64 program as older processors
#   web       emscripten, googletest's sources for its unit tests, and
#             node with npm for the page's bundler and checks
#   browser   Chromium, which the page's tests drive
#   checks    the hardening checks: clang and its sanitizer runtime,
#             clang-tidy, cppcheck, valgrind
#   release   zip, unzip and file for the release's archives
#   coverage  gcovr, which gives the suites' line and branch figures, and
#             the mutation run's python
#   all       every part
set -euo pipefail

declare -A parts=(
  [build]="cmake ninja-build g++ libgtest-dev libgmock-dev"
  [test]="libbenchmark-dev groff-base man-db dpkg-dev"
  [windows]="g++-mingw-w64-x86-64 wine wine64"
  [arm64]="g++-aarch64-linux-gnu qemu-user"
  [qemu]="qemu-user"
  [web]="emscripten googletest"
  [browser]="chromium"
  [checks]="clang libclang-rt-14-dev clang-tidy cppcheck valgrind"
  [release]="zip unzip file"
  [coverage]="gcovr python3 procps"
)
wanted=("$@")
((${#wanted[@]})) || wanted=(build)
[ "${wanted[*]}" != all ] || wanted=(test windows arm64 qemu web browser checks release coverage)
# The tests build the program first; coverage and mutation runs need the tests.
for part in "${wanted[@]}"; do [ "$part" != coverage ] || wanted+=(test); done
for part in "${wanted[@]}"; do [ "$part" != test ] || wanted+=(build); done

packages=()
for part in "${wanted[@]}"; do
  [ -n "${parts[$part]+x}" ] || { echo "setup.sh: no part \"$part\" (see its header)" >&2; exit 2; }
  read -r -a more <<<"${parts[$part]}"
  packages+=("${more[@]}")
  # node and npm may come from elsewhere than Debian's packages.
  if [ "$part" = web ] && ! command -v npm >/dev/null; then packages+=(nodejs npm); fi
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
