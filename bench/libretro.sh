#!/usr/bin/env bash
# The libretro core: what a save state and a load cost after 1 and after 30
# minutes of play (a load runs the machine again from power-on, so it grows
# with the time played), and the core's processor time per frame beside
# the window's and the headless runner's over the same game.
#
# The states: the tests' frontend (tests/libretro/frontend.cpp) plays a
# made-up player through the core (RETURN every 400 frames, the RetroPad's
# A held 12 frames of every 20) and times retro_serialize and
# retro_unserialize, three times at each point.
#
# Per frame: 30 s of the benchmarks' game (bench/play_scenario.sh) as the
# core's content, the frontend taking every frame as a frontend does (it
# copies each picture); the window playing the same script against the
# real clock (bench/window_cpu.sh's way: SDL's offscreen driver, scale 2);
# the headless runner replaying it as fast as it goes: the machine alone,
# the floor under both.
#
# Usage: bench/libretro.sh [build directory]   (default build/release; it
# holds porutanga, porutanga_libretro.so and porutanga_libretro_frontend)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/release}")
core=$build/porutanga_libretro.so
frontend=$build/porutanga_libretro_frontend
exe=$build/porutanga
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
frames_per_minute=3385  # 56.42 frames a second

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
[ -n "${ONLY_FRAMES:-}" ] || "$frontend" "$core" play $frames_per_minute cost cost cost \
  play $((29 * frames_per_minute)) cost cost cost |
  awk '{ printf "states after %.1f min of play: save %s ms, load %s ms, %s bytes of the %s announced\n",
    $2 / 3385, $4, $7, $10, $12 }'

seconds=${SECONDS_OF_PLAY:-120}
bench/play_scenario.sh $seconds >"$dir/play.scn"
TIMEFORMAT='%U %S'
per_frame() {  # LABEL FRAMES COMMAND...: processor ms per frame
  local label=$1 frames=$2
  shift 2
  { time "$@" >/dev/null 2>&1; } 2>"$dir/time"
  read -r user sys <"$dir/time"
  awk -v l="$label" -v u="$user" -v s="$sys" -v f="$frames" \
    'BEGIN { printf "%-48s %.3f ms a frame (%.2f s user, %.2f s system)\n", l, 1000 * (u + s) / f, u, s }'
}
frames=$(awk -v s=$seconds 'BEGIN { printf "%d", s * 21052600 / (848 * 440) }')
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); $seconds s of play, $frames frames"
per_frame "core, the game as content, every frame taken" "$frames" \
  "$frontend" "$core" --content "$dir/play.scn" until-shutdown $((frames + 10))
per_frame "window, the same script against the clock" "$frames" \
  env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$dir/config" \
  "$exe" --window --scale 2 --script "$dir/play.scn"
per_frame "headless, the same script as fast as it goes" "$frames" \
  "$exe" --headless "$dir/play.scn"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
