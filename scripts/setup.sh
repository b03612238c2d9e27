#!/usr/bin/env bash
# Installs what building and testing kalvoro needs on a fresh Debian machine.
# Does nothing when everything is there already.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev groff-base man-db dpkg-dev
          clang libclang-rt-14-dev clang-tidy cppcheck valgrind
          # the Windows build: mingw-w64 cross compilers, and Wine to run its
          # tests (64-bit Wine alone; no i386 architecture is needed)
          g++-mingw-w64-x86-64 wine wine64
          # the ARM64 Linux build: the cross compiler, and qemu-user to run it
          g++-aarch64-linux-gnu qemu-user
          # the web page: emscripten to build it, googletest's sources for its
          # unit tests, Chromium to test it (driven by puppeteer-core from npm)
          emscripten googletest chromium
          # the release: the Windows zip, and the file checks
          zip unzip file)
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
