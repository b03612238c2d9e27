#!/usr/bin/env bash
# The web build's end-to-end tests, against the Linux program of a native
# build, for each of the page's two builds of the program (Asyncify's, and
# the one that waits by JS promise integration):
#   1. every kept whole-run input through the web program under node and
#      through the Linux program (CorpusRuns): the same console bytes, error
#      stream, exit status and listing files;
#   2. the end-to-end suite's cases without a terminal against the web
#      program under node (the run, the listings, the failures answered from
#      standard input, file names), but those that need what node's host has
#      not: a terminal, or a standard input that never ends (the host reads
#      it whole before the run);
#   3. the page in the machine's Chromium, headless (tests/web/page_test.mjs,
#      on the test build of the page, kalvoro-test.html): the example, the
#      shipped page driven by its controls alone (its listings downloaded),
#      a file of many games counted by the run's peer and by the run itself
#      where the peer does not load, the failure prompt answered by key, by a
#      click on each button and left by Alt+C, Alt+C while the file is read,
#      a file dropped on the page, a listing the chosen folder refuses,
#      progress lines of a file of 2,000,000 lines, names with every byte
#      value, files without CR LF, empty or with a tag line of 5 MB, a slice
#      the browser cannot read, "File not found!" and the usage text, the
#      grid's pixels at pixel ratios 1, 1.5 and 2, the page at 390, 768 and
#      1280 px, and a sample of the kept inputs; the page's cells against the
#      Linux terminal's screen. Screenshots go to WEB_ARTEFACTS (default
#      build-web/artefacts).
# Nothing runs on the caller's terminal.
#
#   scripts/web_e2e.sh [WEB_BUILD_DIR [LINUX_BUILD_DIR]]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
web="$(realpath -m "${1:-build-web}")"
linux="$(realpath -m "${2:-build}")"
artefacts="$(realpath -m "${WEB_ARTEFACTS:-$web/artefacts}")"

step() { printf '\n== %s (%ds so far)\n' "$1" "$SECONDS"; }

if [ ! -f "$linux/CMakeCache.txt" ]; then
  cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKALVORO_WERROR="${KALVORO_WERROR:-OFF}" >/dev/null
fi
cmake --build "$linux" -j "$(nproc)" --target kalvoro kalvoro_fault_driver e2e_tests kalvoro_linux_screen \
  kalvoro_run_input_files

# Both builds of the web program (the page holds both): Asyncify's, and the
# one that waits by JS promise integration (jspi/), which under node's host,
# answering every call at once, never has to wait.
for program in "$web/kalvoro.js" "$web/jspi/kalvoro.js"; do
  step "$program under node against the Linux program, every kept input"
  KALVORO_E2E_WEB="$program" setsid -w "$linux/e2e_tests" \
    --gtest_filter='CorpusRuns.TheSameBytesFromTheLinuxAndTheWebProgram' </dev/null

  step "the end-to-end suite without a terminal against $program under node"
  KALVORO_E2E_BINARY="$program" \
    KALVORO_E2E_EMULATOR="$(command -v node) --no-experimental-fetch $root/tests/web/run_in_node.mjs" \
    setsid -w "$linux/e2e_tests" --gtest_filter='RunTest.*:StreamOrder.*:FileNameTest.*:-RunTest.StandardInputThatNeverEndsDoesNotStopARunWithoutFailures:StreamOrder.UnderATerminalThePromptsComeInTheSameOrder:StreamOrder.CancelKeyWhileIntakeCountsGames' \
    </dev/null
done

step "the page in Chromium"
scripts/setup.sh browser
npm ci --no-audit --no-fund --loglevel=error
for build in jspi asyncify; do
  echo "the page with the $build build"
  setsid -w node tests/web/page_test.mjs --page "$web/kalvoro-test.html" --shipped "$web/kalvoro.html" --linux "$linux/kalvoro" --build "$build" \
    --screen "$linux/kalvoro_linux_screen" --fault-driver "$linux/kalvoro_fault_driver" --source "$root" \
    --run-input-files "$linux/kalvoro_run_input_files" --artefacts "$artefacts/$build" </dev/null
done
echo "screenshots: $artefacts/jspi, $artefacts/asyncify"
step "web: all passed"
