#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP to the window, with a recording that replaces
# an older one:
#   - while the window is still being set up, where SDL waits on the X
#     server: on a server that does not answer, or on a window manager that
#     never maps the window (each of them stopped). The run ends at once, by
#     the signal, like any other run that has not started, and the old
#     recording is left as it was;
#   - in play: SIGTERM and SIGINT close the window as its close button does
#     (status 0, the recording ends with "end"), SIGHUP ends the run by the
#     signal with the run so far in place; and with the server stopped in
#     the middle of play, SIGTERM still ends it, by the signal, a few
#     seconds later, the run so far in place.
# Nothing is left beside the recording.
#
#   tests/window-signals.sh PORUTANGA [DISPLAY_NUMBER]
#
# Skipped (status 77) where Xvfb, openbox, xprop or xwininfo is missing.
set -euo pipefail
game=$(realpath "$1")
number=${2:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/shell/need.sh"
skip_without Xvfb openbox xprop xwininfo
source "$here/shell/x-desktop.sh"
old="$here/replays/long-flight.scn"
fail=0

failed() {
  echo "FAIL: $*"
  fail=1
}

# signal WHAT SIGNAL STATUS RECORDING [STOPPED] [WHEN]: the window's run
# given SIGNAL, with STOPPED (a process) stopped at its start (WHEN
# "set-up") or once the window shows (WHEN "play"), or nothing stopped in
# play; it must end with STATUS, and its recording be the OLD one, one
# that ENDED, or one CUT short.
signal() {
  local what=$1 sig=$2 want=$3 recording=$4 stopped=${5:-} when=${6:-play}
  local dir="$work/${what// /-}-$sig"
  mkdir -p "$dir/config"
  cp "$old" "$dir/p.scn"
  [[ -n $stopped && $when == set-up ]] && kill -STOP "$stopped"
  # A shell starts a job in the background ignoring SIGINT; the run gets
  # it as from a terminal's Ctrl-C. (What D-Bus keeps when SDL gives it up
  # is its own, not for LeakSanitizer.)
  (cd "$dir" && XDG_CONFIG_HOME="$dir/config" SDL_AUDIODRIVER=dummy \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    exec env --default-signal=INT "$game" --window --record p.scn >out.txt 2>err.txt) &
  local pid=$!
  if [[ $when == play ]]; then
    for _ in $(seq 100); do
      [[ $(xwininfo -root -tree 2>/dev/null) == *'("porutanga" '* ]] && break
      sleep 0.1
    done
    sleep 0.5
    [[ -n $stopped ]] && kill -STOP "$stopped"
  else
    sleep 1
  fi
  if ! kill -0 "$pid" 2>/dev/null; then
    failed "$what: the window's run ended before SIG$sig ($(tail -n 1 "$dir/err.txt"))"
    [[ -n $stopped ]] && kill -CONT "$stopped"
    return
  fi
  kill -s "$sig" "$pid"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    failed "$what: SIG$sig did not end the window's run within 10 s"
    kill -KILL "$pid"
  fi
  local status=0
  wait "$pid" 2>/dev/null || status=$?
  [[ -n $stopped ]] && kill -CONT "$stopped"
  ((status == want)) || failed "$what: SIG$sig: status $status, not $want"
  case $recording in
    old) cmp -s "$old" "$dir/p.scn" || failed "$what: SIG$sig: the old recording was changed" ;;
    ended) [[ $(tail -n 1 "$dir/p.scn") == *" end" ]] ||
      failed "$what: SIG$sig: the recording does not end with \"end\": $(tail -n 1 "$dir/p.scn")" ;;
    cut) "$game" --headless "$dir/p.scn" --max-time 1m 2>&1 >/dev/null | grep -q "cut short" ||
      failed "$what: SIG$sig: the run so far does not replay as cut short" ;;
  esac
  local left
  left=$(cd "$dir" && ls -A | grep -v -x -e p.scn -e out.txt -e err.txt -e config || true)
  [[ -z $left ]] || failed "$what: SIG$sig left behind: $left"
  echo "$what, SIG$sig: status $status"
}

start_server 640x480 "$number"
for sig in TERM INT HUP; do
  signal "server not answering" "$sig" $((128 + $(kill -l "$sig"))) old "$server" set-up
done
start_screen 640x480 "$number"
for sig in TERM INT HUP; do
  signal "window manager not mapping" "$sig" $((128 + $(kill -l "$sig"))) old "$wm" set-up
done
signal "in play" TERM 0 ended
signal "in play" INT 0 ended
signal "in play" HUP 129 cut
signal "server stopped in play" TERM 143 cut "$server" play
exit "$fail"
