#!/usr/bin/env bash
# Peak resident memory (the kernel's high-water mark of the resident set,
# from wait4's ru_maxrss, which bench/run_probe.cpp reports) of each host
# playing the benchmarks' games: RETURN to start and again after each game
# over, SPACE held and released in turns.
#   - headless: the 60 s game of bench/headless_speed.sh, on the virtual clock;
#   - window: 30 s against the real clock, offscreen video driver (the
#     window finds no GPU by itself), dummy sound driver (as bench/window_cpu.sh);
#   - terminal: 30 s against the real clock in tmux, 80 x 25 (a server of
#     its own, as bench/terminal_cpu.sh).
# Each is run RUNS times (3); the median is printed, with the spread.
#
# Usage: bench/memory.sh [path/to/porutanga]   (default build/release)
# porutanga_bench_run is looked for beside the executable (-DPORUTANGA_BENCH=ON).
set -euo pipefail
exe=$(realpath "${1:-build/release/porutanga}")
tools=$(realpath "${BENCH_TOOLS:-$(dirname "$exe")}")
runs=${RUNS:-3}
seconds=${SECONDS_OF_PLAY:-30}
run=$tools/porutanga_bench_run
[ -x "$run" ] || { echo "missing $run: build with -DPORUTANGA_BENCH=ON" >&2; exit 2; }
dir=$(mktemp -d)
socket=porutanga-memory-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT

"$(dirname "$0")/play_scenario.sh" 60 > "$dir/game60.scn"
"$(dirname "$0")/play_scenario.sh" "$seconds" > "$dir/play.scn"

field() { awk -v k="$1" '{ for (i = 1; i < NF; i++) if ($i == k) print $(i + 1) }' "$2"; }
peak() {  # peak NAME: the run's peak, once it is known to have ended well
  local status
  status=$(field status "$dir/r")
  [ "$status" = 0 ] || { echo "the $1 run ended with status $status" >&2; exit 1; }
  field maxrss_kb "$dir/r" >> "$dir/$1.kb"
}
report() {  # report NAME: the median and spread of the runs' peaks
  sort -n "$dir/$1.kb" | awk -v name="$1" '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "peak resident memory, %-9s %6.1f MiB  (%d runs, %.1f to %.1f MiB)\n", name ":", m / 1024, NR, v[1] / 1024, v[NR] / 1024
  }'
}

: > "$dir/headless.kb"
for _ in $(seq "$runs"); do
  "$run" --out "$dir/r" -- "$exe" --headless "$dir/game60.scn" > /dev/null
  peak headless
done
report headless

: > "$dir/window.kb"
for _ in $(seq "$runs"); do
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$run" --out "$dir/r" -- "$exe" --window --scale 2 --script "$dir/play.scn" > /dev/null
  peak window
done
report window

: > "$dir/terminal.kb"
for i in $(seq "$runs"); do
  rm -f "$dir/r"
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s "mem$i" \
    "'$run' --out '$dir/r' -- '$exe' --terminal --script '$dir/play.scn'"
  for _ in $(seq $((seconds * 10 + 300))); do
    [ -s "$dir/r" ] && break
    sleep 0.1
  done
  [ -s "$dir/r" ] || { echo "the terminal run did not end" >&2; exit 1; }
  peak terminal
done
report terminal
