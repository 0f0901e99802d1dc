#!/usr/bin/env bash
# Prints the benchmarks' game as a scenario: SECONDS of play with RETURN to
# start (and again every 8 s, after each game over) and SPACE held for
# 160 ms of every 400 ms.
# Usage: bench/play_scenario.sh SECONDS > FILE.scn
set -euo pipefail
seconds=${1:?usage: bench/play_scenario.sh SECONDS}
echo "# ${seconds} s of play"
t=1000
while [ $t -lt $((seconds * 1000 - 1000)) ]; do
  if [ $((t % 8000)) -eq 1000 ]; then echo "${t}ms tap RETURN 150ms"; fi
  echo "$((t + 200))ms press SPACE"
  echo "$((t + 360))ms release SPACE"
  t=$((t + 400))
done
echo "${seconds}s end"
