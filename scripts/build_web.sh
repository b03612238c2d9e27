#!/usr/bin/env bash
# Builds the web page with Debian's emscripten into build-web: kalvoro.js
# (the program, its module inlined) and kalvoro.html, the page that needs
# nothing else, neither a server nor a network; then runs the web build's
# unit tests under node, and those of the page's JavaScript modules.
#
#   scripts/build_web.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build-web}")"
scripts/setup.sh web
# The page's bundler and checks, from the lock file.
npm ci --no-audit --no-fund --loglevel=error
# Debian's emcc finds its node modules (acorn, for the optimiser) only here.
export NODE_PATH=/usr/share/nodejs
# Release at -O2 as the other cross builds.
emcmake cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DKALVORO_BENCHMARKS=OFF -DKALVORO_WERROR="${KALVORO_WERROR:-OFF}" >/dev/null
cmake --build "$out" -j "$(nproc)"
setsid -w ctest --test-dir "$out" --output-on-failure </dev/null
# The page's modules' own unit tests, under node's test runner.
npm test --silent
