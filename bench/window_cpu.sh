#!/usr/bin/env bash
# The window host's share of one processor core while it plays: 30 s of
# games against the real clock (RETURN to start, SPACE held and released in
# turns, RETURN again after each game over), in SDL's offscreen video driver
# with the dummy sound driver, so that it runs without a display.
#
# By default nothing more is forced: the window finds by itself that there
# is no GPU and scales the picture into its plain memory surface, as a
# player's run on this machine does. With --gl SDL is told to draw through
# OpenGL (SDL_RENDER_DRIVER=opengl); without a GPU that is Mesa's software
# rasteriser (llvmpipe), whose cost is the emulated GPU's, not the program's.
#
# Usage: bench/window_cpu.sh [--gl] [path/to/porutanga]   (default build/release)
set -euo pipefail
gl=0
if [ "${1:-}" = "--gl" ]; then
  gl=1
  shift
fi
exe=${1:-build/release/porutanga}
seconds=${SECONDS_OF_PLAY:-30}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$(dirname "$0")/play_scenario.sh" "$seconds" > "$dir/play.scn"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# The player's own settings file stays out of the measurement.
export XDG_CONFIG_HOME="$dir/config"
if [ $gl -eq 0 ]; then
  how="default: no GPU found, the window's surface"
else
  export SDL_RENDER_DRIVER=opengl
  how="OpenGL renderer, forced"
fi

# bash's time reports the child's processor time (all its threads).
TIMEFORMAT='%R %U %S'
{ time "$exe" --window --scale 2 --script "$dir/play.scn" > /dev/null 2> "$dir/stderr"; } 2> "$dir/time"
read -r real user sys < "$dir/time"
awk -v r="$real" -v u="$user" -v s="$sys" -v how="$how" 'BEGIN {
  printf "window (offscreen, %s, --scale 2 --aspect 4:3): %.2f s of processor in %.2f s: %.1f %% of one core\n",
         how, u + s, r, 100 * (u + s) / r
}'
