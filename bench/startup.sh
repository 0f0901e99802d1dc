#!/usr/bin/env bash
# The window host's start-up: from launching the executable to the first
# picture it presents, in SDL's offscreen video driver with the dummy sound
# driver (no display needed); the window itself finds that there is no GPU.
#
# A probe preloaded into the real executable (bench/sdl_probe.cpp) notes when
# SDL returns from creating the window, when the host first looks at its
# events (the machine is running), when the first picture is presented (at
# the first retrace, still blank) and when the first one with something on
# it is (the title screen), all against the clock read by the launcher
# (bench/run_probe.cpp) just before it starts the process. Each run lasts
# 1 s of the title screen; the figures are the median of RUNS runs (10).
#
# Usage: bench/startup.sh [path/to/porutanga]   (default build/release)
# The benchmark programs are looked for beside the executable; build them
# with -DPORUTANGA_BENCH=ON (cmake/bench.cmake).
set -euo pipefail
exe=${1:-build/release/porutanga}
tools=${BENCH_TOOLS:-$(dirname "$exe")}
runs=${RUNS:-10}
for f in "$tools/porutanga_bench_run" "$tools/libporutanga_sdl_probe.so"; do
  [ -e "$f" ] || { echo "missing $f: build with -DPORUTANGA_BENCH=ON" >&2; exit 2; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
echo "1s end" > "$dir/title.scn"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
for i in $(seq "$runs"); do
  PORUTANGA_PROBE_OUT="$dir/probe$i" "$tools/porutanga_bench_run" --out "$dir/run$i" \
    --preload "$tools/libporutanga_sdl_probe.so" -- "$exe" --window --scale 2 --script "$dir/title.scn" \
    > /dev/null
done
cat "$dir"/probe* | awk -v runs="$runs" '
  function median(key,   n, i, j, t, a) {
    n = split(values[key], a, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function lowest(key,   n, i, a, m) { n = split(values[key], a, " "); m = a[1]; for (i = 2; i <= n; i++) if (a[i] + 0 < m + 0) m = a[i]; return m }
  function highest(key,   n, i, a, m) { n = split(values[key], a, " "); m = a[1]; for (i = 2; i <= n; i++) if (a[i] + 0 > m + 0) m = a[i]; return m }
  /_ms / { values[$1] = values[$1] " " $2 }
  END {
    printf "window start-up (offscreen, default renderer choice, median of %d runs, ms from launch):\n", runs
    split("loaded_ms window_created_ms first_poll_ms first_present_ms first_picture_ms", keys, " ")
    split("libraries loaded|window created|machine running|first picture presented|title screen presented", names, "|")
    for (k = 1; k <= 5; k++)
      printf "  %-26s %7.1f   (min %.1f, max %.1f)\n", names[k], median(keys[k]), lowest(keys[k]), highest(keys[k])
  }'
