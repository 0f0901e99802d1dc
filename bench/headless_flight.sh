#!/usr/bin/env bash
# Headless speed on the long recorded flight (tests/replays/long-flight.scn,
# its dumps left out), as times real time: with the process's start, as a
# script or a test gets it, and without it (less the time of a run that
# ends at once, `1ms end`). And the cost of one dump: the flight with a
# text and a cells dump every 100 ms of it against the flight without,
# over the number of dumps.
#
# Usage: bench/headless_flight.sh [path/to/porutanga]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
exe=$(realpath "${1:-build/release/porutanga}")
runs=${RUNS:-50}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
grep -v -E '^[^#]* (text|attrs|cells|png) ' tests/replays/long-flight.scn > "$dir/flight.scn"
echo "1ms end" > "$dir/empty.scn"
flight_ns=$(awk '$2 == "end" { t = $1; sub(/s$/, "", t); print t * 1e9 }' "$dir/flight.scn")
# The dumps among the keys, in the order of time (the script's rule).
{
  grep -E '^(#|[0-9.]+ set )' "$dir/flight.scn"
  {
    grep -v -E '^(#|[0-9.]+ set )' "$dir/flight.scn"
    for t in $(seq 100 100 12300); do
      echo "${t}ms text $dir/d$t.txt"
      echo "${t}ms cells $dir/d$t.cells"
    done
  } | awk '{ t = $1; if (t ~ /ms$/) { sub(/ms$/, "", t); t /= 1000 } else sub(/s$/, "", t); printf "%.9f\t%s\n", t, $0 }' |
    sort -s -n -k1,1 | cut -f2-
} > "$dir/dumps.scn"
dumps=$((2 * 123))

# wall SCRIPT: the mean wall time of `runs` runs, in ns.
wall() {
  local start end
  start=$(date +%s%N)
  for _ in $(seq "$runs"); do "$exe" --headless "$1" > /dev/null; done
  end=$(date +%s%N)
  echo $(((end - start) / runs))
}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
empty=$(wall "$dir/empty.scn")
flight=$(wall "$dir/flight.scn")
with_dumps=$(wall "$dir/dumps.scn")
awk -v e="$empty" -v f="$flight" -v d="$with_dumps" -v n="$dumps" -v m="$flight_ns" 'BEGIN {
  printf "headless, the long flight (%.2f s of machine time), mean of runs:\n", m / 1e9
  printf "  with the process start:    %.2f ms, %.0f x real time (goal: 2000 x)\n", f / 1e6, m / f
  printf "  the process start alone:   %.2f ms (a run of 1 ms)\n", e / 1e6
  printf "  without it:                %.2f ms, %.0f x real time\n", (f - e) / 1e6, m / (f - e)
  printf "  one dump (text or cells):  %.3f ms (%d dumps; goal: 0.5 ms)\n", (d - f) / n / 1e6, n
}'
