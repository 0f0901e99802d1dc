#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP while the window is still being set up, where
# SDL waits on the X server: on a server that does not answer, or on a
# window manager that never maps the window (each of them stopped). The run
# ends at once, by the signal, like any other run that has not started, and
# the recording it was to replace is left as it was, nothing beside it.
#
#   tests/window-set-up-signals.sh PORUTANGA [DISPLAY_NUMBER]
#
# Skipped (status 77) where Xvfb, openbox or xprop is missing.
set -euo pipefail
game=$(realpath "$1")
number=${2:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/shell/need.sh"
skip_without Xvfb openbox xprop
source "$here/shell/x-desktop.sh"
fail=0

# stuck WHAT PROCESS SIGNAL: the window's run started with PROCESS stopped,
# then SIGNAL.
stuck() {
  local what=$1 stopped=$2 sig=$3
  local dir="$work/$what-$sig"
  mkdir -p "$dir/config"
  cp "$here/replays/long-flight.scn" "$dir/p.scn"
  kill -STOP "$stopped"
  # A shell starts a job in the background ignoring SIGINT; the run gets
  # it as from a terminal's Ctrl-C.
  (cd "$dir" && XDG_CONFIG_HOME="$dir/config" SDL_AUDIODRIVER=dummy \
    exec env --default-signal=INT "$game" --window --record p.scn >out.txt 2>err.txt) &
  local pid=$!
  sleep 1
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: $what: the window's run ended before SIG$sig ($(tail -n 1 "$dir/err.txt"))"
    fail=1
    kill -CONT "$stopped"
    return
  fi
  kill -s "$sig" "$pid"
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: $what: SIG$sig did not end the window's set-up within 5 s"
    fail=1
    kill -KILL "$pid"
  fi
  local status=0
  wait "$pid" || status=$?
  kill -CONT "$stopped"
  local want=$((128 + $(kill -l "$sig")))
  if ((status != want)); then
    echo "FAIL: $what: SIG$sig: status $status, not $want"
    fail=1
  fi
  if ! cmp -s "$here/replays/long-flight.scn" "$dir/p.scn"; then
    echo "FAIL: $what: SIG$sig: the recording to be replaced was changed"
    fail=1
  fi
  local left
  left=$(cd "$dir" && ls -A | grep -v -x -e p.scn -e out.txt -e err.txt -e config || true)
  if [[ -n $left ]]; then
    echo "FAIL: $what: SIG$sig left behind: $left"
    fail=1
  fi
  echo "$what, SIG$sig: status $status"
}

start_server 640x480 "$number"
for sig in TERM INT HUP; do stuck "server not answering" "$server" "$sig"; done
start_screen 640x480 "$number"
for sig in TERM INT HUP; do stuck "window manager not mapping" "$wm" "$sig"; done
exit "$fail"
