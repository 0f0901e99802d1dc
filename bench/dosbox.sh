#!/usr/bin/env bash
# Side by side with the emulator a player would otherwise use: Debian's
# DOSBox running a busy-loop DOS program of our own (bench/busyloop.asm,
# built with nasm here), at its default cycles and at cycles=max, and this
# program playing the long recorded flight in its window, in turns in one
# session so that all see the same load. Each is a share of one core from
# /proc (all threads) over SECONDS (default 10, within the 12.4 s flight) of its run. SDL's dummy
# drivers (DOSBox) and offscreen video with dummy sound (ours) stand in for
# a display and a sound card.
#
# Usage: bench/dosbox.sh [path/to/porutanga]   (default build/release)
# Skipped, with a line saying so, when dosbox or nasm is missing
# (apt-get install dosbox nasm).
set -euo pipefail
cd "$(dirname "$0")/.."
exe=$(realpath "${1:-build/release/porutanga}")
seconds=${SECONDS_OF_PLAY:-10}
runs=${RUNS:-3}
for tool in dosbox nasm; do
  if ! command -v "$tool" > /dev/null; then
    echo "dosbox side by side: skipped, $tool is not installed (apt-get install dosbox nasm)"
    exit 0
  fi
done
dir=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
pid=
mkdir "$dir/c"
nasm -f bin -o "$dir/c/busy.com" bench/busyloop.asm
printf '[cpu]\ncycles=auto\n' > "$dir/default.conf"
printf '[cpu]\ncycles=max\n' > "$dir/max.conf"
grep -v -E '^[^#]* (text|attrs|cells|png) ' tests/replays/long-flight.scn > "$dir/flight.scn"
hz=$(getconf CLK_TCK)
# The player's own settings file stays out of the measurement.
export XDG_CONFIG_HOME="$dir/config"

# share CMD...: starts it, measures `seconds` after a second's settling, stops it.
share() {
  "$@" > /dev/null 2>&1 &
  pid=$!
  sleep 1
  local a b t0 t1
  a=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  t0=$(date +%s.%N)
  sleep "$seconds"
  b=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo "$a")
  t1=$(date +%s.%N)
  kill "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  pid=
  awk -v a="$a" -v b="$b" -v t0="$t0" -v t1="$t1" -v hz="$hz" 'BEGIN { printf "%.2f", 100 * (b - a) / hz / (t1 - t0) }'
}
# Each replaces the shell that runs it, so that the pid is the program's.
dosbox_run() {
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec dosbox -conf "$1" -c "mount c $dir/c" -c "c:" -c "busy.com"
}
ours() {
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy exec "$exe" --window --scale 2 --script "$dir/flight.scn"
}
: > "$dir/default"; : > "$dir/max"; : > "$dir/ours"
for _ in $(seq "$runs"); do
  echo "$(share dosbox_run "$dir/default.conf") $(cut -d' ' -f1 /proc/loadavg)" >> "$dir/default"
  echo "$(share dosbox_run "$dir/max.conf") $(cut -d' ' -f1 /proc/loadavg)" >> "$dir/max"
  echo "$(share ours) $(cut -d' ' -f1 /proc/loadavg)" >> "$dir/ours"
done
median() { sort -n "$1" | awk '{ v[NR] = $1; l = l " " $2 } END { printf "%s", v[int((NR + 1) / 2)] }'; }
runs_of() { sort -n "$1" | awk '{ printf "%s%s (load %s)", (NR > 1 ? ", " : ""), $1, $2 }'; }
d=$(median "$dir/default"); m=$(median "$dir/max"); o=$(median "$dir/ours")
echo "DOSBox $(dosbox -version 2>&1 | grep -o '0\.[0-9.-]*' | head -1), busy loop, default cycles: $d % of a core ($(runs_of "$dir/default"))"
echo "DOSBox, busy loop, cycles=max:                 $m % of a core ($(runs_of "$dir/max"))"
echo "porutanga, the long flight in its window:      $o % of a core ($(runs_of "$dir/ours"))"
awk -v d="$d" -v m="$m" -v o="$o" 'BEGIN {
  if (o > 0) printf "lighter than DOSBox: %.1f x its default cycles, %.1f x cycles=max (the goal: 15 x the default)\n", d / o, m / o
}'
