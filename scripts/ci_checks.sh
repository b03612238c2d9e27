#!/usr/bin/env bash
# The hardening checks CI runs after the normal build and tests:
#   1. the whole test suite built with AddressSanitizer and
#      UndefinedBehaviorSanitizer (no recovery) in build-asan; the end-to-end
#      tests run the sanitized binary of the same build, so it is checked too;
#   2. each fuzz target for a short fixed time (scripts/fuzz.sh);
#   3. clang-tidy over the program's sources with the checks of .clang-tidy;
#   4. cppcheck over the same sources;
#   5. valgrind memcheck on a run of a small worked example;
#   6. clang-format: the tree is formatted; the page's JavaScript
#      type-checked (tsc), linted (eslint) and format-checked (prettier);
#   7. the whole tree built with Clang in Debug, warnings as errors, and its
#      tests run (the builds above use GCC);
#   8. the unit and end-to-end tests built with Clang and ThreadSanitizer in
#      build-tsan (the end-to-end tests run the sanitized program): a report
#      is a failure.
# Any finding fails the script. Fuzzing time per target: FUZZ_SECONDS (15).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
jobs="$(nproc)"
fuzzSeconds="${FUZZ_SECONDS:-15}"
scripts/setup.sh test checks

step() { printf '\n== %s (%ds so far)\n' "$1" "$SECONDS"; }

# The program's own sources, without the unit tests beside them.
sources=()
while IFS= read -r f; do sources+=("$f"); done < <(ls src/*/*.cc src/platform/posix/*.cc | grep -v '_test\.cc$')

step "sanitizer build and tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKALVORO_SANITIZE=ON -DKALVORO_BENCHMARKS=OFF -DKALVORO_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

step "fuzzing, ${fuzzSeconds}s per target"
scripts/fuzz.sh "$fuzzSeconds"

step "clang-tidy"
# build-asan/compile_commands.json has the flags of every source.
printf '%s\n' "${sources[@]}" |
  xargs -P "$jobs" -n 4 clang-tidy -p build-asan --quiet 2> >(grep -v 'warnings generated' >&2)

step "cppcheck"
# useStlAlgorithm is suppressed: whether a loop reads better as an algorithm
# call is taste, not a fault.
# The web platform's sources too, which only the web build compiles.
webSources=()
while IFS= read -r f; do webSources+=("$f"); done < <(ls src/platform/web/*.cc | grep -v '_test\.cc$')
cppcheck --language=c++ --std=c++20 -I src --enable=warning,style,performance,portability \
  --suppress=useStlAlgorithm --inline-suppr --error-exitcode=1 --quiet -j "$jobs" "${sources[@]}" "${webSources[@]}"

step "valgrind memcheck on the worked example"
# A plain build, linked to the shared C and C++ runtime: the sanitizers and
# valgrind do not mix, and valgrind follows the heap only through a shared
# malloc.
plain=build-valgrind
cmake -S . -B "$plain" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVORO_STATIC=OFF \
  -DKALVORO_BENCHMARKS=OFF >/dev/null
cmake --build "$plain" -j "$jobs" --target kalvoro
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
game() {  # white black result whiteElo blackElo
  printf '[Event "Test"]\r\n[White "%s"]\r\n[Black "%s"]\r\n[Result "%s"]\r\n' "$1" "$2" "$3"
  printf '[WhiteElo "%s"]\r\n[BlackElo "%s"]\r\n\r\n1. e4 e5 %s\r\n\r\n' "$4" "$5" "$3"
}
{
  game Anna Bruno 1-0 2000 1800
  game bruno Carla 1/2-1/2 1850 2100
  game Carla ANNA 0-1 2100 2010
  game Dario Anna '*' 1900 2020
} >"$work/games.pgn"
(cd "$work" && setsid valgrind --tool=memcheck --error-exitcode=1 --leak-check=full \
  --show-leak-kinds=all --errors-for-leak-kinds=all --quiet \
  "$root/$plain/kalvoro" games.pgn </dev/null >console.txt)
expected=$'\r\n Anna                       2000  1567  -433     3 '
head -c 53 "$work/kalv-alphab.txt" | cmp -s - <(printf '%s' "$expected") ||
  { echo "valgrind run: unexpected kalv-alphab.txt" >&2; exit 1; }

step "formatting"
git ls-files 'src/*.cc' 'src/*.h' 'tests/*.cc' 'tests/*.h' 'bench/*.cc' 'fuzz/*.cc' 'fuzz/*.h' |
  xargs clang-format --dry-run -Werror

step "the page's JavaScript: type check, lint, format"
# Every JavaScript file type-checked over its JSDoc types (tsc: the page's
# modules, the scripts appended to the program's and the library emscripten
# runs at the link strictly, their tests and the scripts around them
# loosely), linted (eslint) and format-checked (prettier), with the tools of
# the lock file.
[ -x node_modules/.bin/tsc ] || npm ci --no-audit --no-fund --loglevel=error
npx --no-install tsc -p src/platform/web
npx --no-install tsc -p src/platform/web/tsconfig.program.json
npx --no-install tsc -p src/platform/web/tsconfig.library.json
npx --no-install tsc -p src/platform/web/tsconfig.tests.json
npx --no-install tsc -p tsconfig.scripts.json
npx --no-install eslint --max-warnings 0 .
npx --no-install prettier --check .

step "Clang debug build and unit tests"
CXX=clang++ cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKALVORO_WERROR=ON \
  -DKALVORO_BENCHMARKS=OFF >/dev/null
cmake --build build-clang -j "$jobs"
ctest --test-dir build-clang --output-on-failure -j "$jobs"

step "ThreadSanitizer build and tests"
CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVORO_TSAN=ON \
  -DKALVORO_BENCHMARKS=OFF -DKALVORO_WERROR=ON >/dev/null
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -E '^package$'

step "all hardening checks passed"
