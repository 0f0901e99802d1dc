#!/usr/bin/env bash
# The window on a real X desktop (Xvfb with openbox, on a display of its
# own): on 1366 x 768 and 1024 x 600 screens the first window is the largest
# 4:3 window whose frame fits, and a window restored from the settings file
# at a size that no longer fits, or that would hang off the screen, comes
# back whole on the screen with its frame.
#
#   tests/window-desktop.sh PORUTANGA
#
# Skipped, saying why, where Xvfb, openbox or xwininfo is missing.
set -euo pipefail
game=$1
for tool in Xvfb openbox xwininfo xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: window-desktop: $tool is not installed (apt-get install xvfb openbox x11-utils)"
    exit 0
  fi
done
# start_screen: each screen size on a display of its own.
source "$(dirname "${BASH_SOURCE[0]}")/shell/x-desktop.sh"
fail=0

# The window's client area and frame once it has settled: W H X Y and the
# frame's left right top bottom.
window_geometry() {
  local id=""
  for _ in $(seq 200); do
    id=$(xwininfo -root -tree 2>/dev/null | awk '/\("porutanga" / && !found {print $1; found = 1}')
    [ -n "$id" ] && xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q = && break
    sleep 0.05
  done
  if [ -z "$id" ]; then
    echo "0 0 -1 -1 0 0 0 0"
    return
  fi
  sleep 0.5
  local info
  info=$(xwininfo -id "$id")
  local w h x y
  w=$(awk '/Width:/ {print $2}' <<<"$info")
  h=$(awk '/Height:/ {print $2}' <<<"$info")
  x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
  echo "$w $h $x $y $(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
}

# Runs the window with `settings` as the file, and checks it against the
# screen SW x SH; `want` is "largest" for the first window's size, or
# "WxH" for a restored one's that must be kept.
check() {
  local screen=$1 settings=$2 want=$3
  local sw=${screen%x*} sh=${screen#*x}
  rm -rf "$work/config"
  mkdir -p "$work/config/porutanga"
  printf '%s' "$settings" >"$work/config/porutanga/settings"
  printf '3s end\n' >"$work/run.scn"
  # A window that never comes up (no map from the window manager) fails
  # the check instead of waiting for ever.
  XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy \
    timeout 30 "$game" --window --script "$work/run.scn" >"$work/game.log" 2>&1 &
  local pid=$!
  read -r w h x y left right top bottom < <(window_geometry)
  wait "$pid" || true
  local what="$screen, ${settings:-no settings file}"
  what=${what//$'\n'/ }
  if ((w == 0)); then
    echo "FAIL: $what: no window came up ($(tail -n 1 "$work/game.log"))"
    fail=1
    return
  fi
  echo "$what: window ${w}x${h} at $x,$y, frame $left $right $top $bottom"
  if ((x - left < 0 || y - top < 0 || x + w + right > sw || y + h + bottom > sh)); then
    echo "FAIL: $what: the window and its frame are not all on the screen"
    fail=1
  fi
  if [ "$want" = largest ]; then
    local room_w=$((sw - left - right)) room_h=$((sh - top - bottom))
    # 4:3 to a pixel, and as large as the room allows.
    if ((w * 3 - h * 4 > 4 || h * 4 - w * 3 > 4)); then
      echo "FAIL: $what: ${w}x${h} is not 4:3"
      fail=1
    fi
    if ((h < room_h - 1 && w < room_w - 2)); then
      echo "FAIL: $what: ${w}x${h} is smaller than the room, ${room_w}x${room_h}"
      fail=1
    fi
  elif [ "${w}x${h}" != "$want" ]; then
    echo "FAIL: $what: the window is ${w}x${h}, not the ${want} kept"
    fail=1
  fi
}

for screen in 1366x768 1024x600; do
  start_screen "$screen"
  check "$screen" "" largest
done
start_screen 1366x768
check 1366x768 $'window = 1000x700\n' 1000x700
check 1366x768 $'window = 1366x740\n' 1358x728
exit $fail
