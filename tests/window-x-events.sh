#!/usr/bin/env bash
# What the X server sends the window reaches the game, on a real X desktop
# (Xvfb with openbox, xdotool for the person's hands). The window takes in
# SDL's events only where its wait on the display's connection saw
# something come (host/window/event_wait.hpp), so each of these is played
# to a live window, recorded, and looked for:
#   - a key pressed and let go at once (both come in one read)
#   - a key held while another window takes the focus (let go for the game,
#     though its release goes to the other window)
#   - the window resized by the person (the size kept in the settings file)
#   - the window manager's close, Alt+F4 (the run ends at once, status 0)
#
#   tests/window-x-events.sh PORUTANGA
#
# Skipped, saying why, where Xvfb, openbox, xprop, xwininfo, xdotool or xmessage is
# missing.
set -euo pipefail
game=$1
for tool in Xvfb openbox xprop xwininfo xdotool xmessage; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: window-x-events: $tool is not installed (apt-get install xvfb openbox x11-utils xdotool)"
    exit 0
  fi
done
source "$(dirname "${BASH_SOURCE[0]}")/shell/x-desktop.sh"
start_screen 1024x768
fail=0
failed() {
  echo "FAIL: $*"
  fail=1
}

# The window that `class` names, once the window manager has framed it.
framed_window() {
  local class=$1 id=""
  for _ in $(seq 200); do
    id=$(xdotool search --classname "$class" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q = && break
    id=""
    sleep 0.05
  done
  echo "$id"
}
# Waits until the recording has a line matching `pattern`.
recorded() {
  local pattern=$1
  for _ in $(seq 100); do
    grep -qE "$pattern" "$work/keys.scn" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

mkdir -p "$work/config"
# What D-Bus keeps when SDL gives it up is its own, not for LeakSanitizer.
XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  timeout 60 "$game" --window --record "$work/keys.scn" >"$work/game.log" 2>&1 &
game_pid=$!
pids+=("$game_pid")
window=$(framed_window porutanga)
if [ -z "$window" ]; then
  echo "FAIL: no window came up ($(tail -n 1 "$work/game.log"))"
  exit 1
fi
xdotool windowactivate --sync "$window"
sleep 0.5

# RETURN pressed and let go with no time between: both in one read.
xdotool key --delay 0 Return
recorded ' release RETURN$' || failed "a tapped RETURN did not reach the game: $(grep -v '^#' "$work/keys.scn" | tail -n 3)"
grep -q ' press RETURN$' "$work/keys.scn" || failed "RETURN's press is missing"

# SPACE held, then another window takes the focus: SPACE goes up for the
# game, its release being the other window's.
xdotool keydown space
recorded ' press SPACE$' || failed "SPACE held did not reach the game"
xmessage -name porutanga-other "the other window" 2>/dev/null &
pids+=($!)
other=$(framed_window porutanga-other)
[ -n "$other" ] || failed "the other window did not come up"
[ -z "$other" ] || xdotool windowactivate --sync "$other"
recorded ' release SPACE$' || failed "SPACE stayed held after the window lost the focus"
xdotool keyup space
xdotool windowactivate --sync "$window"
sleep 0.3

# Resized by the person: the size is kept.
xdotool windowsize "$window" 800 600
for _ in $(seq 40); do
  [ "$(xwininfo -id "$window" | awk '/Width:/ {print $2}')" = 800 ] && break
  sleep 0.05
done
sleep 0.5

# The window manager's close: the run ends now, and well.
xdotool key alt+F4
status=0
for _ in $(seq 100); do
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$game_pid" 2>/dev/null; then
  failed "Alt+F4 did not end the run within 5 s"
  kill "$game_pid" 2>/dev/null || true
fi
wait "$game_pid" || status=$?
((status == 0)) || failed "the run closed by the window manager ended with status $status ($(tail -n 1 "$work/game.log"))"
grep -q '^window = 800x600$' "$work/config/porutanga/settings" 2>/dev/null ||
  failed "the size the person gave is not kept: $(cat "$work/config/porutanga/settings" 2>/dev/null)"

if ((fail)); then
  echo "--- the recording:"
  grep -v '^#' "$work/keys.scn" || true
  exit 1
fi
echo "window-x-events: a tap, a held key on losing the focus, a resize and the window manager's close all reached the game"
