#!/usr/bin/env bash
# Runs the terminal probe in real terminals (detached tmux sessions of 80 x 25) and
# checks what a user would see: code page 437 glyphs and colours, the key codes of
# typed keys, the notice in a small window, the terminal given back with the last
# screen printed on it, and an orderly end on hangup. Exit codes are read from a
# wrapping shell: tmux does not always record a dead pane's status.
#
# Usage: terminal_test.sh PATH_TO_TERMINAL_PROBE
set -euo pipefail

probe=$(realpath "$1")
if ! command -v tmux >/dev/null; then
  echo "tmux is not installed"
  exit 77  # skipped
fi

export LC_ALL=C.UTF-8  # the probe draws and reads UTF-8
work=$(mktemp -d)
socket=tess-$$
session=

tm() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }

cleanup() {
  tm kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  if [[ -n $session ]]; then
    echo "--- terminal:"
    tm capture-pane -p -S - -t "$session" 2>/dev/null || true
  fi
  exit 1
}

# One server for all the terminals, kept alive by an idle session. Panes stay after
# their program ends, so what it left can be read.
echo "set -g remain-on-exit on" >"$work/tmux.conf"
tm new-session -d -s idle cat

# start NAME TERM COMMAND: a new 80 x 25 terminal of type TERM running COMMAND.
start() {
  tm set-option -g default-terminal "$2"
  session=$1
  tm new-session -d -s "$1" -x 80 -y 25 "$3"
}

# Everything the terminal shows, scrolled-off lines included. Read whole (never
# piped into an early-exiting grep -q, whose SIGPIPE would fail the pipeline).
screen_text() { tm capture-pane -p -S - -t "$session"; }

# poll CONDITION...: true as soon as the condition holds, false after about 5 s.
poll() {
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

shows() { [[ $(screen_text) == *"$1"* ]]; }
lacks() { ! shows "$1"; }
expect_shown() { poll shows "$1" || fail "the terminal never showed '$1'"; }
expect_gone() { poll lacks "$1" || fail "the terminal still shows '$1'"; }

# The SGR parameters written just before TEXT (plain letters), one per line.
attrs_before() {
  local capture esc=$'\e'
  local pattern="((${esc}\\[[0-9;]*m)+)$1"
  capture=$(tm capture-pane -e -p -t "$session")
  [[ $capture =~ $pattern ]] || return 0
  grep -oE '[0-9]+' <<<"${BASH_REMATCH[1]}"
}

expect_attrs() {  # TEXT PARAM...
  local text=$1 got param
  shift
  got=$(attrs_before "$text")
  for param in "$@"; do
    grep -qx "$param" <<<"$got" || fail "'$text' is not drawn with SGR $param (got: ${got//$'\n'/ })"
  done
}

# --- Glyphs and colours, with 16 colours (bright as colours 8-15) and with 8
# colours (bright as bold).
for case in "tmux-256color B 93|blink 5 91|grey 30 47" \
            "screen B 1 33|blink 5 1 31"; do
  term=${case%% *}
  start "colours-$term" "$term" "sh -c '$probe; echo EXIT=\$?'"
  expect_shown "╔═╗"
  expect_shown "╚═╝"
  IFS='|' read -ra checks <<<"${case#* }"
  for check in "${checks[@]}"; do
    # shellcheck disable=SC2086  # the words are the text and its parameters
    expect_attrs $check
  done
  tm send-keys -t "$session" q
  expect_shown "EXIT=0"
done

# --- Keys, a small window, and the end with q.
start keys tmux-256color \
  "sh -c 'stty -g >$work/stty.before; $probe; echo EXIT=\$?; stty -g >$work/stty.after'"
expect_shown "Terminal probe"

keys=(
  "Up|key 0 72"
  "NPage|key 0 81"
  "F1|key 0 59"
  "F10|key 0 68"
  "DC|key 0 83"
  "C-c|key 3 0"   # raw mode: a key, not a signal
  "C-s|key 19 0"  # and no flow control
  "C-q|key 17 0"
  "Enter|key 13 0"
  "BSpace|key 8 0"
  "Escape|key 27 0"
)
for entry in "${keys[@]}"; do
  tm send-keys -t "$session" "${entry%%|*}"
  expect_shown "${entry#*|}"
done
tm send-keys -t "$session" -H c3 a9  # é in UTF-8
expect_shown "key 130 0"
tm send-keys -t "$session" -H e2 82 ac  # €, which code page 437 does not have
expect_shown "key 0 255"
tm send-keys -t "$session" -H 81  # a byte that is not UTF-8: code page 437 ü
expect_shown "key 129 0"
tm send-keys -t "$session" -H c3  # a lead byte with nothing after it
expect_shown "key 195 0"

tm resize-window -t "$session" -x 70 -y 20
expect_shown "Please enlarge this window."
expect_gone "╔═╗"
tm send-keys -t "$session" y  # typed unseen: thrown away
sleep 0.3
tm resize-window -t "$session" -x 80 -y 25
expect_shown "╔═╗"
expect_gone "Please enlarge this window."
lacks "key 121 0" || fail "a key typed while the notice was up was taken"
tm send-keys -t "$session" x  # still listening after the resizes
expect_shown "key 120 0"

tm send-keys -t "$session" q
expect_shown "EXIT=0"
[[ $(tm display -p -t "$session" '#{alternate_on}') == 0 ]] || fail "still on the alternate screen"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal modes not restored"
# The last screen is printed after the program: its lines stand above EXIT=0.
[[ $(screen_text) == *"key 113 0"*"╔═╗"*"EXIT=0"* ]] || fail "last screen not printed"

# --- Standard output sent to a file: the screen is still shown in the terminal,
# and the last screen goes into the file.
start redirected tmux-256color "sh -c '$probe >$work/last.screen; echo EXIT=\$?'"
expect_shown "╔═╗"
tm send-keys -t "$session" Up
expect_shown "key 0 72"
tm send-keys -t "$session" q
expect_shown "EXIT=0"
[[ $(cat "$work/last.screen") == *"key 113 0"*"╔═╗"* ]] || fail "last screen not in the file"

# --- A terminal too small at the start (tmux does not take the request to grow)
# shows the notice, and the screens once it is large enough.
session=small
tm new-session -d -s small -x 80 -y 24 "sh -c '$probe; echo EXIT=\$?'"
expect_shown "Please enlarge this window."
tm resize-window -t "$session" -x 80 -y 25
expect_shown "╔═╗"
tm send-keys -t "$session" q
expect_shown "EXIT=0"

# --- A terminal that cannot show the screens: one line, exit code 1.
for type in dumb no-such-terminal; do
  start "term-$type" tmux-256color "sh -c 'TERM=$type $probe; echo EXIT=\$?'"
  expect_shown "cannot run in this terminal: TERM=\"$type\""
  expect_shown "EXIT=1"
done

# --- A hangup signal ends the probe in order, exit code 0.
start hangup tmux-256color "sh -c '$probe; echo EXIT=\$?'"
expect_shown "╔═╗"
shell=$(tm display -p -t "$session" '#{pane_pid}')
pid=$(pgrep -P "$shell") || fail "the probe process was not found"
kill -HUP "$pid"
expect_shown "EXIT=0"

# --- The terminal going away (its window closed) ends the probe, exit code 0. The
# shell ignores the hangup so that it lives to record the exit code.
start closed tmux-256color "sh -c 'trap \"\" HUP; $probe; echo EXIT=\$? >$work/closed.exit'"
expect_shown "╔═╗"
shell=$(tm display -p -t "$session" '#{pane_pid}')
pid=$(pgrep -P "$shell") || fail "the probe process was not found"
tm kill-session -t "$session"
session=
gone() { ! kill -0 "$pid" 2>/dev/null; }
poll gone || fail "the probe still runs after its terminal closed"
recorded() { [[ $(cat "$work/closed.exit" 2>/dev/null) == EXIT=0 ]]; }
poll recorded || fail "the probe ended with $(cat "$work/closed.exit" 2>/dev/null || echo nothing)"

echo "PASS"
