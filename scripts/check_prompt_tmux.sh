#!/usr/bin/env bash
# Shows the failure prompt in a real terminal emulator (tmux, 80 x 25): runs
# kalvoro on a game whose WhiteElo does not fit, prints the screen while the
# box is up and after the given keys (tmux key names, default "Right Enter"),
# and checks the box's corners, message and choices and that none of it is
# left afterwards.
#   scripts/check_prompt_tmux.sh [binary] [keys...]
set -euo pipefail
export LC_ALL=C.UTF-8
root="$(cd "$(dirname "$0")/.." && pwd)"
binary="$(realpath "${1:-$root/build/kalvoro}")"
shift || true
keys=("$@")
((${#keys[@]})) || keys=(Right Enter)

work="$(mktemp -d)"
socket="kalvoro-prompt-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

printf '%s\r\n' '[Event "Club"]' '[White "Alpha, Ann"]' '[Black "Beta, Bob"]' \
  '[Result "1-0"]' '[WhiteElo "123456"]' '[BlackElo "2000"]' '' '1. e4 e5 1-0' >"$work/game.pgn"

tmux -L "$socket" new-session -d -x 80 -y 25 -s check \
  "cd '$work' && '$binary' game.pgn; echo \" STATUS=\$?\"; sleep 60"
screen() { tmux -L "$socket" capture-pane -p -t check; }
waitFor() {
  for _ in $(seq 100); do
    screen | grep -q -- "$1" && return 0
    sleep 0.05
  done
  echo "timed out waiting for: $1" >&2
  return 1
}

failures=0
expect() {  # row col text: the screen's row (0-based) holds text from col on
  local line
  line="$(screen | sed -n "$(($1 + 1))p")"
  if [[ "${line:$2:${#3}}" != "$3" ]]; then
    echo "FAIL: row $1 col $2: expected '$3', got '${line:$2:${#3}}'"
    failures=$((failures + 1))
  fi
}

waitFor WHITEELO
echo "--- while the prompt waits"
screen | nl -v0 -ba
expect 10 13 "┌─"
expect 10 64 "─┐"
expect 11 13 "│   Error DBFNTX/1021  Data width error: WHITEELO   │"
expect 13 31 " Quit    Default "
expect 14 13 "└"
expect 14 65 "┘"
echo "cursor: $(tmux -L "$socket" display -p -t check \
  'visible=#{cursor_flag} mouse=#{mouse_standard_flag}/#{mouse_sgr_flag}')"

tmux -L "$socket" send-keys -t check "${keys[@]}"
waitFor STATUS=
echo "--- after: ${keys[*]}"
screen | nl -v0 -ba
echo "cursor: $(tmux -L "$socket" display -p -t check \
  'visible=#{cursor_flag} mouse=#{mouse_standard_flag}/#{mouse_sgr_flag}')"
if screen | grep -q '[┌┐└┘│─]'; then
  echo "FAIL: box characters left on the screen"
  failures=$((failures + 1))
fi
((failures == 0)) && echo "OK" || exit 1
