#!/usr/bin/env bash
# The terminal host's share of one processor core and the bytes it writes to
# the terminal each second, while it plays 30 s of games in tmux (a server of
# its own, a session of 80 x 25): RETURN to start, SPACE held and released in
# turns, RETURN every 2 s to start the next game, from a scenario played against
# the real clock (--script), so that every run sees the same games.
#
# Usage: bench/terminal_cpu.sh [path/to/porutanga]    (default build/release)
# Until the executable takes --terminal, the tests' driver stands in for it:
#   TERMINAL_DRIVER=build/release/test_host bench/terminal_cpu.sh
set -euo pipefail
exe=${1:-build/release/porutanga}
seconds=${MEASURE_SECONDS:-30}
warmup=3
dir=$(mktemp -d)
socket=porutanga-bench-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT

{
  echo "# games for the terminal benchmark"
  t=1000
  end=$(((seconds + warmup + 5) * 1000))
  while [ $t -lt $end ]; do
    if [ $((t % 2000)) -eq 1000 ]; then echo "${t}ms tap RETURN 100ms"; fi
    echo "$((t + 150))ms press SPACE"
    echo "$((t + 350))ms release SPACE"
    t=$((t + 400))
  done
  echo "${t}ms end"
} > "$dir/play.scn"

options="--terminal --script $dir/play.scn"
if [ -n "${TERMINAL_DRIVER:-}" ]; then
  command="env PORUTANGA_TERMINAL_DRIVER='$options' '$TERMINAL_DRIVER'"
else
  command="'$exe' $options"
fi
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s bench "$command"
tmux -L "$socket" set-option -t bench remain-on-exit on > /dev/null

# The pane's shell may have run the host as its child.
pid=$(tmux -L "$socket" display-message -p -t bench '#{pane_pid}')
for _ in 1 2 3; do
  comm=$(cat "/proc/$pid/comm")
  case "$comm" in sh | bash | dash | env) ;; *) break ;; esac
  child=$(cat "/proc/$pid/task/$pid/children" 2>/dev/null | awk '{print $1}')
  [ -n "$child" ] || { sleep 0.2; continue; }
  pid=$child
done

sleep "$warmup"
if ! [ -e "/proc/$pid/stat" ]; then
  echo "the host is gone:" >&2
  tmux -L "$socket" capture-pane -p -t bench >&2
  exit 1
fi
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
written() { awk '/^wchar:/ {print $2}' "/proc/$pid/io"; }
t0=$(ticks)
w0=$(written)
s0=$(date +%s.%N)
# Bytes in each second, for the busiest one (a game in progress).
peak=0
last=$w0
for _ in $(seq "$seconds"); do
  sleep 1
  now=$(written)
  [ $((now - last)) -gt "$peak" ] && peak=$((now - last))
  last=$now
done
t1=$(ticks)
w1=$(written)
s1=$(date +%s.%N)
hz=$(getconf CLK_TCK)
awk -v t="$((t1 - t0))" -v w="$((w1 - w0))" -v p="$peak" -v s0="$s0" -v s1="$s1" -v hz="$hz" 'BEGIN {
  wall = s1 - s0
  printf "terminal: %.1f %% of one core, %.0f bytes a second to the terminal (busiest second %d) over %.0f s\n",
         100 * t / hz / wall, w / wall, p, wall
}'
