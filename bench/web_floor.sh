#!/usr/bin/env bash
# The page beside its floor, the window and a blank page (bench/web_floor.mjs).
# The floor's present schedule is the window's own, recorded by the probe
# (bench/sdl_probe.cpp, PORUTANGA_PROBE_PRESENTS) while it plays the flight.
# Usage: bench/web_floor.sh [EXE]   (default build/release/porutanga; the
# probe and porutanga_bench_run from BENCH_TOOLS, default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
exe=$(realpath "${1:-build/release/porutanga}")
tools=$(realpath "${BENCH_TOOLS:-build/release}")
for f in porutanga_bench_run libporutanga_sdl_probe.so; do
  [ -e "$tools/$f" ] || { echo "missing $tools/$f: build with -DPORUTANGA_BENCH=ON" >&2; exit 2; }
done
bash scripts/web.sh build >/dev/null
source tests/web/playwright.sh
playwright_modules
modules=$web_node
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The long flight without its dumps, as bench/flight.sh plays it.
grep -v -E '^[^#]* (text|attrs|cells|png) ' tests/replays/long-flight.scn > "$dir/flight.scn"
XDG_CONFIG_HOME="$dir/config" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  PORUTANGA_PROBE_PRESENTS="$dir/presents.txt" PORUTANGA_PROBE_OUT=/dev/null \
  "$tools/porutanga_bench_run" --out /dev/null --preload "$tools/libporutanga_sdl_probe.so" -- \
  "$exe" --window --script "$dir/flight.scn" > /dev/null
echo "the flight's presents: $(wc -l < "$dir/presents.txt"), over $(tail -n1 "$dir/presents.txt" | cut -d' ' -f1) ms"
PORUTANGA_WEB_NODE=$modules node bench/web_floor.mjs "$exe" "$tools" "$dir/presents.txt" "$dir/flight.scn"
