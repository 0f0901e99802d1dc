#!/usr/bin/env bash
# The window host's sound latency: how long a sample the synthesizer renders
# now waits before the sound device plays it, while the game plays 30 s
# (RETURN to start and again after each game over, SPACE held and released
# in turns; the tune, the hit note and the game-over bells sound).
#
# The device's thread renders each buffer itself (src/host/audio/beeper_stream.hpp)
# kDelay behind the clock, from the beeper changes the host has handed
# over: a beeper change is heard kDelay and the device's buffer after its
# machine time stood on the wall clock, as long as the host is never later
# than kDelay (it hands the changes over by the device's next ask that needs
# them, BeeperStream::needed_by, or else at most WakePlan::kSoundingLate
# after each event). A probe preloaded into the real executable (bench/sdl_probe.cpp)
# reads the device's format and buffer as SDL opened it, and times each
# buffer the device's thread asks for: the wall time between two and the
# time the renderer takes. SDL's dummy sound driver (no sound server here)
# takes a buffer every buffer period, like a device; a real device or sound
# server adds its own latency after that, which is not measured here.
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
delay=$(sed -n 's/.*kDelay = \([0-9]*\) \* pc98::kNanosPerMilli.*/\1/p' \
  "$(dirname "$0")/../src/host/audio/beeper_stream.hpp")
cat "$dir"/probe* | awk -v runs="$runs" -v delay="$delay" '
  function median(list,   n, i, j, t, a) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  /^audio_want/ { want = $0 }
  /^audio_have/ { rate = $3; buffer = $5; have = $0 }
  /^buffers/ { buffers = buffers " " $2 }
  /^buffer_gap_ms/ { gmed = gmed " " $3; gp99 = gp99 " " $5; gmax = gmax " " $7 }
  /^render_ms/ { rmed = rmed " " $3; rp99 = rp99 " " $5; rmax = rmax " " $7 }
  END {
    b = 1000 * buffer / rate
    printf "sound device (SDL dummy driver): asked %s; got %d Hz, %d samples a buffer = %.2f ms\n", substr(want, 12), rate, buffer, b
    printf "  buffers rendered by the device thread (median of %d runs): %d\n", runs, median(buffers)
    printf "    between two: median %.2f ms, 99th percentile %.2f ms, max %.2f ms\n", median(gmed), median(gp99), median(gmax)
    printf "    rendering one: median %.4f ms, 99th percentile %.4f ms, max %.4f ms\n", median(rmed), median(rp99), median(rmax)
    printf "  latency, %d ms behind the clock + device buffer: %.1f ms\n", delay, delay + b
  }'
