#!/usr/bin/env bash
# How long a gamepad's button waits to be seen by the window host: the
# probe (bench/sdl_probe.cpp) plugs in SDL's virtual joystick and presses
# its button X (which the game has no use for) PRESSES times (30) on the
# title screen, and keeps the time from each press to the host taking in
# its event. On an X display of its own (Xvfb, SDL's X11 driver), --mute;
# the pad with a device node the host can sleep on (the probe's named pipe,
# as a real pad's /dev/input node) and with none. Given two executables it
# runs them in turn, so that both see the same load.
#
# Usage: bench/pad_press.sh EXE [OTHER_EXE]
# porutanga_bench_run and the probe are looked for in BENCH_TOOLS (default
# build/release).
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: bench/pad_press.sh EXE [OTHER_EXE]" >&2; exit 2; }
tools=$(realpath "${BENCH_TOOLS:-build/release}")
presses=${PRESSES:-30}
for f in "$tools/porutanga_bench_run" "$tools/libporutanga_sdl_probe.so"; do
  [ -e "$f" ] || { echo "missing $f: build with -DPORUTANGA_BENCH=ON" >&2; exit 2; }
done
command -v Xvfb > /dev/null || { echo "a gamepad's press: skipped (no Xvfb; apt-get install xvfb)"; exit 0; }
dir=$(mktemp -d)
xvfb_pid=""
trap '[ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$dir/display" 2> /dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
[ -s "$dir/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$dir/display")"
# Two seconds before the first press, then about a quarter of a second
# between presses.
echo "$((3 + presses * 3 / 10))s end" > "$dir/title.scn"

echo "a gamepad's button, from the press to the host taking in its event (Xvfb, title screen, $presses presses):"
for pad in node 1; do
  for exe in "$@"; do
    l=$(cut -d' ' -f1 /proc/loadavg)
    PORUTANGA_PROBE_GAMEPAD=$pad PORUTANGA_PROBE_PAD_PRESSES=$presses PORUTANGA_PROBE_OUT="$dir/probe" \
      XDG_CONFIG_HOME="$dir/config" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
      "$tools/porutanga_bench_run" --out "$dir/run" --preload "$tools/libporutanga_sdl_probe.so" \
      -- "$(realpath "$exe")" --window --mute --script "$dir/title.scn" > /dev/null 2>&1 || true
    what=$([ "$pad" = node ] && echo "with a node" || echo "without one")
    figures=$(awk '/^pad_press_seen_ms/ { printf "median %s ms, max %s ms (%s presses)", $5, $7, $3 }' "$dir/probe")
    printf '  %-12s %s: %s, %s switches/s (load %s)\n' "$what" "$exe" "${figures:-no figures}" \
      "$(awk '{ for (i = 1; i < NF; i++) { if ($i == "wall_ms") w = $(i + 1); if ($i == "switches") c = $(i + 1) } } END { printf "%.0f", c * 1000 / w }' "$dir/run")" "$l"
  done
done
