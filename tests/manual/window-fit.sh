#!/usr/bin/env bash
# The window as a player meets it on the most common laptop screen: under
# Xvfb at 1366 x 768 with a window manager (openbox), the first window must
# fit the screen with its frame, and after the window manager resizes it to
# 1000 x 700 the picture must fill the window's width or height with its
# 4:3 shape kept. Screenshots are left in OUT for a look.
#
#   tests/manual/window-fit.sh [PORUTANGA] [OUT]
#
# PORUTANGA defaults to build/release/porutanga (`make build`), OUT to
# build/window-fit. Needs xvfb, openbox, xdotool, x11-utils, imagemagick
# and python3 (apt-get install xvfb openbox xdotool x11-utils imagemagick
# python3). DISPLAY_NUMBER picks the X display (default 78).
set -euo pipefail

cd "$(dirname "$0")/../.."
game=${1:-build/release/porutanga}
out=${2:-build/window-fit}
for tool in Xvfb openbox xdotool xprop xwininfo import convert python3; do
  command -v "$tool" >/dev/null || { echo "window-fit: $tool is missing" >&2; exit 2; }
done
[ -x "$game" ] || { echo "window-fit: no $game (make build)" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
source tests/shell/x-desktop.sh
start_screen 1366x768 "${DISPLAY_NUMBER:-78}"

# Into a game; the ship climbs into the roof and the game-over screen keeps
# the cave's two bands, which span the picture's whole width, for 5 s.
printf '500ms tap RETURN\n12s end\n' >"$work/play.scn"
XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy \
  "$game" --window --script "$work/play.scn" >"$work/game.log" 2>&1 &
pids+=($!)
wid=$(xdotool search --sync --onlyvisible --classname porutanga | head -n 1)
sleep 1.5

# xwininfo's absolute place of the window itself: xdotool's counts the
# frame in once more under openbox.
info=$(xwininfo -id "$wid")
X=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
Y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
WIDTH=$(awk '/Width:/ {print $2}' <<<"$info")
HEIGHT=$(awk '/Height:/ {print $2}' <<<"$info")
read -r left right top bottom < <(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
import -window root "$out/first-window.png"
echo "first window: ${WIDTH} x ${HEIGHT} at ${X},${Y}; frame $left $right $top $bottom"
fail=0
if [ $((X - left)) -lt 0 ] || [ $((Y - top)) -lt 0 ] ||
  [ $((X + WIDTH + right)) -gt 1366 ] || [ $((Y + HEIGHT + bottom)) -gt 768 ]; then
  echo "FAIL: the first window and its frame do not fit the 1366 x 768 screen"
  fail=1
fi

xdotool windowsize "$wid" 1000 700
sleep 1
eval "$(xdotool getwindowgeometry --shell "$wid")"
import -window "$wid" "$out/resized.png"
import -window root "$out/resized-screen.png"
echo "resized window: ${WIDTH} x ${HEIGHT}"
convert "$out/resized.png" ppm:"$work/resized.ppm"
python3 - "$work/resized.ppm" <<'PY' || fail=1
import sys
data = open(sys.argv[1], "rb").read()
# P6 header: magic, width, height, maxval, then the pixels.
fields, at = [], 0
while len(fields) < 4:
    while data[at:at + 1].isspace():
        at += 1
    end = at
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[at:end])
    at = end
at += 1
width, height = int(fields[1]), int(fields[2])
px = data[at:]
spans = []
for y in range(height):
    row = px[y * width * 3:(y + 1) * width * 3]
    lit = [x for x in range(width) if max(row[3 * x:3 * x + 3]) > 40]
    spans.append((lit[0], lit[-1]) if lit else None)
full = max((s[1] - s[0] + 1 for s in spans if s), default=0)
bands = [y for y, s in enumerate(spans) if s and s[1] - s[0] + 1 >= full - 2]
if not bands:
    print("FAIL: no cave band in the picture")
    sys.exit(1)
first = bands[0]
band_rows = set(bands)
second = next((y for y in bands if y > first and y - 1 not in band_rows), None)
if second is None:
    print("FAIL: only one cave band found")
    sys.exit(1)
# The bands begin at picture lines 96 and 288 of 400.
shown_height = (second - first) * 400 / 192
shown_width = full
left = next(s[0] for s in spans if s and s[1] - s[0] + 1 >= full - 2)
print(f"picture: {shown_width} x {shown_height:.0f} at x {left} in {width} x {height}")
ok = abs(shown_width / shown_height - 4 / 3) < 0.02 and (
    abs(shown_width - width) <= 2 or abs(shown_height - height) <= 4)
centred = abs(left - (width - shown_width) / 2) <= 2
if not (ok and centred):
    print("FAIL: the picture does not fill the window's width or height with 4:3 kept")
    sys.exit(1)
print("ok: the picture fills the window, 4:3, centred")
PY
echo "screenshots: $out/first-window.png $out/resized.png $out/resized-screen.png"
wait "${pids[2]}" 2>/dev/null || true
echo "settings kept:"
sed -n '/^window/p' "$work/config/porutanga/settings" 2>/dev/null || echo "(none)"
exit $fail
