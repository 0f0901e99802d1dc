#!/usr/bin/env bash
# Every figure of docs/PERFORMANCE.md, one benchmark after the other, with
# the machine they ran on and how loaded it was before each.
#
# Usage: [BASE=other/porutanga] bench/all.sh [build directory]   (default build/release)
# The build directory holds porutanga and the benchmark programs
# (cmake -DPORUTANGA_BENCH=ON, target porutanga_bench). WEB=1 adds the
# browser host's benchmarks (bench/web_cpu.sh and bench/web_floor.sh, which build build/web).
# About 35 minutes: most benchmarks play against the real clock.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
exe=$build/porutanga
load() { echo "-- $(date -u '+%Y-%m-%d %H:%M:%S UTC'), load average: $(cut -d' ' -f1-3 /proc/loadavg)"; }

echo "machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "source: $(git rev-parse --short HEAD 2>/dev/null || echo unknown)$(git diff --quiet 2>/dev/null || echo ' with changes not committed')"

# The figures of the goals: the long flight in play and the title screen,
# against BASE (another build's executable, for ratios) when given.
load; "$build/porutanga_wake_cost"
load; bench/flight.sh ${BASE:+"$BASE"} "$exe"
load; BENCH_TOOLS=$build bench/pad_press.sh ${BASE:+"$BASE"} "$exe"
# The window beside its floor (full screen needs Xvfb).
load; BENCH_TOOLS=$build BEFORE=${BASE:-} MODES="default$(command -v Xvfb > /dev/null && echo ' full-hd full-4k')" \
  bench/window_floor.sh "$exe"
load; bench/headless_flight.sh "$exe"
load; bench/dosbox.sh "$exe"
load; for _ in 1 2 3 4 5; do bench/headless_speed.sh "$exe"; done
load; for _ in 1 2 3; do bench/window_cpu.sh "$exe"; done
load; bench/window_cpu.sh --gl "$exe"
load; for _ in 1 2 3; do bench/terminal_cpu.sh "$exe"; done
load; for _ in 1 2 3; do "$build/porutanga_step_pacing" --seconds 60; done
load; bench/startup.sh "$exe"
load; bench/memory.sh "$exe"
load; bench/audio_latency.sh "$exe"
if [ -x "$build/porutanga_libretro_frontend" ]; then load; bench/libretro.sh "$build"; fi
if [ "${WEB:-0}" = 1 ]; then load; bench/web_cpu.sh; load; bench/web_floor.sh; fi
load
