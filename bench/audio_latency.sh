#!/usr/bin/env bash
# The window host's sound latency: how long a sample the synthesizer renders
# now waits before the sound device plays it, while the game plays 30 s
# (RETURN to start and again after each game over, SPACE held and released
# in turns; the tune, the hit note and the game-over bells sound).
#
# A probe preloaded into the real executable (bench/sdl_probe.cpp) reads the
# device's format and buffer as SDL opened it, and after each chunk the host
# queues, how many samples wait in SDL's queue. A new sample waits for the queue in front
# of it and for the device's own buffer (its samples / rate), which SDL
# fills from the queue a buffer at a time. SDL's dummy sound driver (no
# sound server here) takes a buffer every buffer period, like a device; a
# real device or sound server adds its own latency after that, which is not
# measured here.
#
# Usage: bench/audio_latency.sh [path/to/porutanga]   (default build/release)
# RUNS (3) runs of SECONDS_OF_PLAY (30) seconds; the medians over the runs.
set -euo pipefail
exe=${1:-build/release/porutanga}
tools=${BENCH_TOOLS:-$(dirname "$exe")}
runs=${RUNS:-3}
seconds=${SECONDS_OF_PLAY:-30}
for f in "$tools/porutanga_bench_run" "$tools/libporutanga_sdl_probe.so"; do
  [ -e "$f" ] || { echo "missing $f: build with -DPORUTANGA_BENCH=ON" >&2; exit 2; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$(dirname "$0")/play_scenario.sh" "$seconds" > "$dir/play.scn"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
for i in $(seq "$runs"); do
  PORUTANGA_PROBE_OUT="$dir/probe$i" "$tools/porutanga_bench_run" --out "$dir/run$i" \
    --preload "$tools/libporutanga_sdl_probe.so" -- "$exe" --window --script "$dir/play.scn" \
    > /dev/null
  grep -q '^audio_have' "$dir/probe$i" || { echo "no sound device was opened" >&2; exit 1; }
done
cat "$dir"/probe* | awk -v runs="$runs" '
  function median(list,   n, i, j, t, a) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  /^audio_want/ { want = $0 }
  /^audio_have/ { rate = $3; buffer = $5; have = $0 }
  /^queue_chunks/ { chunks = chunks " " $2 }
  /^queued_samples/ { med = med " " $3; p99 = p99 " " $5; max = max " " $7; min = min " " $9 }
  END {
    b = 1000 * buffer / rate
    printf "sound device (SDL dummy driver): asked %s; got %d Hz, %d samples a buffer = %.2f ms\n", substr(want, 12), rate, buffer, b
    printf "  samples queued in front of the device after each chunk (median of %d runs, %s chunks each):\n", runs, median(chunks)
    printf "    median %d (%.2f ms), 99th percentile %d (%.2f ms), max %d (%.2f ms), min %d\n",
      median(med), 1000 * median(med) / rate, median(p99), 1000 * median(p99) / rate, median(max), 1000 * median(max) / rate, median(min)
    printf "  latency, queue + device buffer: median %.1f ms, 99th percentile %.1f ms, max %.1f ms\n",
      b + 1000 * median(med) / rate, b + 1000 * median(p99) / rate, b + 1000 * median(max) / rate
  }'
