#!/usr/bin/env bash
# Runs the Windows build's console mode under Wine in a terminal of this
# script's own (tmux, 80 x 25) and checks what Wine's console shows and which
# keys reach the program:
#   - the failure prompt's box at the cells the layout gives for 80 x 25 (rows
#     10-14, columns 13-65 for a WhiteElo of 123456), as the terminal shows
#     it and as the console's screen buffer holds it, in bright white on red
#     with the current choice bright white on blue;
#   - Tab, Shift+Tab, the arrows, Esc, Enter, Space, letters and Alt+C typed
#     into the terminal; Ctrl+C (an ordinary key) and a mouse click put into
#     the console's input queue, and Ctrl+Break sent as a console control
#     event, by a helper (tests/wine/console_driver.cc) that starts the
#     program and reads the screen buffer (typing Ctrl+C into a Wine console
#     through tmux can bring the tmux server down);
#   - the console's input modes while the prompt waits (mouse on, quick edit
#     and processed input off) and afterwards (as found), the cursor hidden
#     in the prompt and shown again at the end;
#   - a Ctrl+C event from another program (SIGINT, which Wine turns into
#     CTRL_C_EVENT) ends the run in order: status 130, the box gone, an open
#     listing closed with its end mark, the console's modes given back;
#   - standard output redirected to a file captures nothing;
#   - the console tests of the Windows platform (src/platform/windows/
#     windows_console_test.cc), which are skipped without a console, run in
#     that terminal;
#   - how long a listing of 100000 lines takes on the console, against the
#     same run without a console (a figure, not a check).
# Exits non-zero on a mismatch.
#   scripts/check_console_wine.sh [kalvoro.exe [platform_windows_tests.exe]]
# WINEPREFIX defaults to a prefix beside the exe (made on first use).
set -euo pipefail
export LC_ALL=C.UTF-8 WINEDEBUG=-all
root="$(cd "$(dirname "$0")/.." && pwd)"
exe="$(realpath "${1:-$root/build-win/kalvoro.exe}")"
tests="${2:-$(dirname "$exe")/platform_windows_tests.exe}"
export WINEPREFIX="${WINEPREFIX:-$(dirname "$exe")/wineprefix-console}"

work="$(mktemp -d)"
socket="kalvoro-wine-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -static -municode \
  -o "$work/console_driver.exe" "$root/tests/wine/console_driver.cc"
cp "$exe" "$work/kalvoro.exe"
mkdir -p "$WINEPREFIX"
wineserver -p || true # one already running on this prefix serves as well
[[ -f $WINEPREFIX/system.reg ]] || setsid wineboot -i </dev/null >/dev/null 2>&1 || true

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

game() {  # name tag=value ...: one game per tag pair, CR LF lines
  local file="$work/$1" i=0
  shift
  : >"$file"
  for tag in "$@"; do
    i=$((i + 1))
    printf '%s\r\n' '[Event "Club"]' "[White \"White $i\"]" "[Black \"Black $i\"]" \
      '[Result "1-0"]' "[${tag%%=*} \"${tag#*=}\"]" '' '1. e4 e5 1-0' '' >>"$file"
  done
}

# One run: the program started by the driver in a tmux session of its own.
run=""
start() {  # name [driver options] arguments...
  run="$1"
  shift
  mkdir -p "$work/$run"
  step_no=0
  tmux -L "$socket" new-session -d -x 80 -y 25 -s "$run" \
    "cd '$work' && wine console_driver.exe $* ; sleep 600"
}
screen() { tmux -L "$socket" capture-pane -p -t "$run"; }
waitFor() {  # text on the screen
  for _ in $(seq 300); do
    screen | grep -q -- "$1" && return 0
    sleep 0.05
  done
  fail "$run: timed out waiting for '$1'"
  screen | nl -v0 -ba
}
keys() {
  tmux -L "$socket" send-keys -t "$run" "$@"
  sleep 0.4
}
step() {  # driver step; the answer in $answer
  step_no=$((step_no + 1))
  echo "$*" >"$work/$run/step.tmp"
  mv "$work/$run/step.tmp" "$work/$run/step$step_no.txt"
  local done="$work/$run/done$step_no.txt"
  for _ in $(seq 200); do
    [[ -f $done ]] && break
    sleep 0.05
  done
  answer="$(cat "$done" 2>/dev/null || echo "no answer")"
}
waitExit() {  # expected status
  for _ in $(seq 400); do
    [[ -f $work/$run/exit.txt ]] && break
    sleep 0.05
  done
  local status
  status="$(sed -n 's/^status //p' "$work/$run/exit.txt" 2>/dev/null || true)"
  [[ $status == "$1" ]] || fail "$run: exit status '$status', expected $1"
  local before after
  before="$(sed -n 's/^before //p' "$work/$run/exit.txt" 2>/dev/null || true)"
  after="$(sed -n 's/^after //p' "$work/$run/exit.txt" 2>/dev/null || true)"
  [[ -n $before && $before == "$after" ]] ||
    fail "$run: console modes/cursor before '$before', after '$after'"
}
expect() {  # row col text: the terminal's row holds text from col on
  local line
  line="$(screen | sed -n "$(($1 + 1))p")"
  [[ ${line:$2:${#3}} == "$3" ]] || fail "$run: row $1 col $2: expected '$3', got '${line:$2:${#3}}'"
}
colours() {  # row first last: the colours of those cells in the last dump
  local line
  line="$(printf '%s\n' "$answer" | sed -n "$((28 + $1))p")"
  echo "${line:$((2 * $2)):$((2 * ($3 - $2 + 1)))}"
}
expectColours() {  # row first last colour
  local want
  want="$(printf "%0.s$4" $(seq "$2" "$3"))"
  [[ "$(colours "$1" "$2" "$3")" == "$want" ]] ||
    fail "$run: row $1 columns $2-$3: colours $(colours "$1" "$2" "$3"), expected all $4"
}
current() {  # which choice the last dump shows highlighted
  if [[ "$(colours 13 31 36)" == 1f1f1f1f1f1f ]]; then
    echo Quit
  elif [[ "$(colours 13 39 47)" == 1f1f1f1f1f1f1f1f1f ]]; then
    echo Default
  else
    echo none
  fi
}
expectCurrent() {  # after what, expected choice (the prompt may still be redrawing)
  for _ in $(seq 20); do
    step dump
    [[ "$(current)" == "$2" ]] && return 0
    sleep 0.1
  done
  fail "$run: after $1 the current choice is $(current), expected $2"
}
boxAt80x25() {  # the box of a 45-character message with Quit and Default
  local field="$1"
  expect 10 13 "┌─"
  expect 10 64 "─┐"
  expect 11 13 "│   Error DBFNTX/1021  Data width error: $field   │"
  expect 12 13 "│"
  expect 13 31 " Quit    Default "
  expect 14 13 "└"
  expect 14 65 "┘"
}

echo "--- [${SECONDS}s] the console tests of the Windows platform, on a console"
if [[ -f $tests ]]; then
  cp "$tests" "$work/platform_tests.exe"
  run=tests
  tmux -L "$socket" new-session -d -x 80 -y 25 -s tests \
    "cd '$work' && wine platform_tests.exe --gtest_filter='WindowsScreen*:WindowsConsole*' \
       >tests.log 2>&1; echo \"EXIT=\$?\" >>tests.log; sleep 600"
  for _ in $(seq 600); do
    grep -q '^EXIT=' "$work/tests.log" 2>/dev/null && break
    sleep 0.1
  done
  grep -E '^\[  (PASSED|FAILED|SKIPPED) ' "$work/tests.log" || true
  grep -q '^EXIT=0' "$work/tests.log" || fail "console tests: $(tail -n 3 "$work/tests.log")"
  grep -q '^\[  SKIPPED \]' "$work/tests.log" && fail "console tests skipped in a console"
else
  echo "NOTE: $tests not built; the console tests did not run"
fi

echo "--- [${SECONDS}s] keys: five prompts answered from the terminal and the input queue"
game keys.pgn WhiteElo=123456 BlackElo=234567 WhiteElo=345678 BlackElo=456789 WhiteElo=567890
start keys "'Z:$work/keys'" kalvoro.exe keys.pgn
waitFor WHITEELO
screen | nl -v0 -ba | sed -n 9,16p
boxAt80x25 WHITEELO
step dump
[[ "$(printf '%s\n' "$answer" | sed -n 1p)" == "size 25 80" ]] || fail "grid: $(printf '%s\n' "$answer" | head -1)"
[[ "$(printf '%s\n' "$answer" | sed -n 2p)" == *hidden ]] || fail "cursor not hidden in the prompt"
for row in 10 11 12 14; do expectColours $row 13 65 4f; done
expectColours 13 13 30 4f
expectColours 13 31 36 1f
expectColours 13 37 65 4f
expectColours 9 0 79 07
expectColours 15 0 79 07
tmux -L "$socket" capture-pane -p -e -t "$run" | sed -n 12p | grep -q $'\e\\[97m\e\\[41m' ||
  fail "the terminal does not show the box bright white on red"
tmux -L "$socket" capture-pane -p -e -t "$run" | sed -n 14p | grep -q $'\e\\[44m Quit ' ||
  fail "the terminal does not show the current choice on blue"
echo "terminal cursor while the prompt waits: $(tmux -L "$socket" display -p -t "$run" \
  'visible=#{cursor_flag} at row #{cursor_y} column #{cursor_x}')"
step modes
modes=$((16#$answer))
((modes & 0x10)) || fail "mouse input off while the prompt waits (modes $answer)"
((modes & 0x40)) && fail "quick edit on while the prompt waits (modes $answer)"
((modes & 0x01)) && fail "processed input on: Ctrl+C would not be a key (modes $answer)"
echo "input modes while the prompt waits: $answer"
keys Tab
expectCurrent Tab Default
keys Left
expectCurrent Left Quit
keys Right
expectCurrent Right Default
keys BTab
expectCurrent Shift+Tab Quit
keys Right
keys Escape # the prompt ends without a choice and is shown again
expectCurrent "Right, Esc" Quit
keys Right
step ctrlc
sleep 0.4
expectCurrent "Right, Ctrl+C" Default
boxAt80x25 WHITEELO
keys d # Default, whichever choice is current
waitFor BLACKELO
boxAt80x25 BLACKELO
keys Tab Enter
waitFor WHITEELO
keys Right Space
waitFor BLACKELO
step click 13 42 # on the text of Default
[[ $answer == ok* ]] || fail "click not queued: $answer"
waitFor WHITEELO
keys M-c # Alt+C cancels
waitFor "Cancelled at:"
waitExit 0
screen | grep -q '[┌┐└┘│─]' && fail "box characters left on the screen"
screen | nl -v0 -ba | sed -n 1,6p

echo "--- [${SECONDS}s] Ctrl+Break at the prompt (a console control event)"
game break.pgn WhiteElo=123456
start break "'Z:$work/break'" kalvoro.exe break.pgn
waitFor WHITEELO
step break
if [[ $answer == ok* ]]; then
  waitFor "Cancelled at:"
  waitExit 0
else
  # Wine 8 sends no Ctrl+Break: GenerateConsoleCtrlEvent fails, and the key
  # record of Ctrl+Break (Ctrl+\ in its terminal) reaches no handler.
  echo "NOTE: Wine cannot send Ctrl+Break here ($answer)"
  step breakkey
  sleep 0.5
  screen | grep -q WHITEELO || fail "the Ctrl+Break key record ended the prompt without a cancel"
  keys M-c
  waitFor "Cancelled at:"
  waitExit 0
fi

echo "--- [${SECONDS}s] a Ctrl+C event from outside ends the run in order (status 130)"
# Wine turns SIGINT into CTRL_C_EVENT for the process's control handlers.
interrupt() {  # game file: the program's process gets SIGINT
  local pid
  pid="$(pgrep -f "^kalvoro.exe $1" | head -n 1)"
  if [[ -n $pid ]]; then
    kill -INT "$pid"
  else
    fail "$run: no process to interrupt"
  fi
}
cp "$work/break.pgn" "$work/ctrlc-$$.pgn"
start ctrlc "'Z:$work/ctrlc'" kalvoro.exe ctrlc-$$.pgn
waitFor WHITEELO
interrupt "ctrlc-$$.pgn"
waitExit 130
screen | grep -q '[┌┐└┘│─]' && fail "$run: box characters left on the screen"

echo "--- [${SECONDS}s] Quit with Q"
start quit "'Z:$work/quit'" kalvoro.exe break.pgn
waitFor WHITEELO
keys Q
waitFor "Called from"
waitExit 1
screen | grep -q "Error DBFNTX/1021  Data width error: WHITEELO" ||
  fail "the failure message is not on the console"
screen | nl -v0 -ba | sed -n 1,6p

echo "--- [${SECONDS}s] standard output to a file: nothing captured, all on the console"
printf '%s\r\n' '[White "Caf'$'\x82'', Ann"]' '[Black "Beta, Bob"]' '[Result "1-0"]' \
  '[WhiteElo "2100"]' '[BlackElo "2000"]' >"$work/good.pgn"
start redirect --stdout "'Z:$work/out.txt'" "'Z:$work/redirect'" kalvoro.exe good.pgn
waitFor "kalv-diff.txt"
waitExit 0
[[ -f $work/out.txt && ! -s $work/out.txt ]] || fail "standard output captured something"
screen | grep -q "Café, Ann" || fail "byte 130 not shown as é"
screen | nl -v0 -ba | sed -n 1,4p

echo "--- [${SECONDS}s] a listing of 100000 lines (4 listings of 100000 players)"
python3 "$root/scripts/gen_pgn.py" --games 100000 --players 100000 --seed 3 --out "$work/big.pgn"
start big "'Z:$work/big'" kalvoro.exe big.pgn
start_time=$(date +%s.%N)
for _ in $(seq 1200); do
  [[ -f $work/big/exit.txt ]] && break
  sleep 0.05
done
console_time=$(python3 -c "print(round($(date +%s.%N) - $start_time, 2))")
waitExit 0
start_time=$(date +%s.%N)
(cd "$work" && setsid wine kalvoro.exe big.pgn </dev/null >/dev/null 2>&1)
plain_time=$(python3 -c "print(round($(date +%s.%N) - $start_time, 2))")
lines=$(( ($(stat -c %s "$work/kalv-alphab.txt") - 1) / 53 ))
echo "4 listings of $lines lines: run with the console ${console_time}s, without a console ${plain_time}s"
[[ $(tail -c 1 "$work/kalv-diff.txt" | od -An -tx1) == " 1a" ]] || fail "listing without its end mark"

echo "--- [${SECONDS}s] a Ctrl+C event in a listing: the open listing gets its end mark"
cp "$work/big.pgn" "$work/stop-$$.pgn"
rm -f "$work"/kalv-*.txt
start stop "'Z:$work/stop'" kalvoro.exe stop-$$.pgn
for _ in $(seq 600); do
  [[ -s $work/kalv-elo.txt ]] && break
  sleep 0.02
done
interrupt "stop-$$.pgn"
waitExit 130
for listing in "$work"/kalv-*.txt; do
  echo "$(basename "$listing"): $(stat -c %s "$listing") bytes, last byte$(tail -c 1 "$listing" | od -An -tx1)"
  [[ $(tail -c 1 "$listing" | od -An -tx1) == " 1a" ]] ||
    fail "$run: $(basename "$listing") lacks its end mark"
done

echo "[${SECONDS}s]"
((failures == 0)) && echo "OK" || exit 1
