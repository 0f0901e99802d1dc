#!/usr/bin/env bash
# How many times faster than real time the headless runner plays a
# 60-second game of machine time (RETURN to start, SPACE held and released
# in turns, RETURN again after each game over).
# Usage: bench/headless_speed.sh [path/to/porutanga]   (default build/release)
set -euo pipefail
exe=${1:-build/release/porutanga}
runs=${RUNS:-20}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$(dirname "$0")/play_scenario.sh" 60 > "$dir/game60.scn"
start=$(date +%s.%N)
for _ in $(seq "$runs"); do
  "$exe" --headless "$dir/game60.scn" > /dev/null
done
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v n="$runs" 'BEGIN {
  wall = (e - s) / n;
  printf "headless: 60 s of machine time in %.4f s of wall time: %.0f x real time\n", wall, 60 / wall
}'
