#!/usr/bin/env bash
# The window beside its floor (bench/window_floor.cpp), in play: the long
# recorded flight (tests/replays/long-flight.scn, its dumps left out, as
# bench/flight.sh plays it). The window's presents in each mode are
# recorded first by the probe (bench/sdl_probe.cpp, PORUTANGA_PROBE_PRESENTS);
# then, turn after turn so that all see the same load, the floor replays
# them and the window plays the flight (and, given BEFORE, another build of
# it). Modes (MODES, default "default full-hd full-4k"):
#   default   --scale 2 (1280 x 960), SDL's offscreen video driver, as
#             bench/flight.sh window-play
#   full-hd   --fullscreen on an X display of 1920 x 1080 (Xvfb, no window
#             manager, SDL's x11 driver)
#   full-4k   --fullscreen on 3840 x 2160, the same way
#   desktop   the first window of the default size on a 1366 x 768 desktop
#             (Xvfb with openbox, SDL's x11 driver)
#   scale-N   --scale N (1, 3 or 4; 2 is the default mode), offscreen, as
#             bench/flight.sh window-scale
# Sound is SDL's dummy driver everywhere. Each figure: processor time (all
# threads) over wall time, as a share of one core, and context switches a
# second, from porutanga_bench_run; medians of the turns, and each build's
# median over the floor's.
#
# Usage: [TURNS=3] [BEFORE=EXE] [MODES=...] [XDISPLAY=N] bench/window_floor.sh [EXE]
#   EXE default build/release/porutanga; porutanga_bench_run, the probe
#   and porutanga_window_floor from BENCH_TOOLS (default build/release).
#   XDISPLAY: the X display number to use (default: a free one).
set -euo pipefail
cd "$(dirname "$0")/.."
exe=$(realpath "${1:-build/release/porutanga}")
before=""
[ -z "${BEFORE:-}" ] || before=$(realpath "$BEFORE")
tools=$(realpath "${BENCH_TOOLS:-build/release}")
turns=${TURNS:-3}
modes=${MODES:-default full-hd full-4k}
for f in porutanga_bench_run libporutanga_sdl_probe.so porutanga_window_floor; do
  [ -e "$tools/$f" ] || { echo "missing $tools/$f: build with -DPORUTANGA_BENCH=ON" >&2; exit 2; }
done
for m in $modes; do
  case $m in
    default | scale-1 | scale-3 | scale-4) ;;
    full-hd | full-4k) command -v Xvfb > /dev/null || { echo "$m needs Xvfb (apt-get install xvfb)" >&2; exit 2; } ;;
    desktop) for t in Xvfb openbox xprop; do command -v $t > /dev/null || { echo "desktop needs $t (apt-get install xvfb openbox x11-utils)" >&2; exit 2; }; done ;;
    *) echo "unknown mode $m (default full-hd full-4k desktop scale-1 scale-3 scale-4)" >&2; exit 2 ;;
  esac
done
dir=$(mktemp -d)
x_pids=()
stop_display() {
  for pid in "${x_pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${x_pids[@]}"; do wait "$pid" 2> /dev/null || true; done
  x_pids=()
}
trap 'stop_display; rm -rf "$dir"' EXIT

grep -v -E '^[^#]* (text|attrs|cells|png) ' tests/replays/long-flight.scn > "$dir/flight.scn"
# The flight's length: the floor runs as long.
end_ms=$(awk '$2 == "end" { t = $1; if (t ~ /ms$/) { sub(/ms$/, "", t); print t } else { sub(/s$/, "", t); print t * 1000 } }' "$dir/flight.scn")
export XDG_CONFIG_HOME="$dir/config"
load() { cut -d' ' -f1 /proc/loadavg; }
field() { awk -v k="$1" '{ for (i = 1; i < NF; i++) if ($i == k) print $(i + 1) }' "$2"; }

# What each mode is: the window's options, SDL's video driver, the screen.
options_of() {
  case $1 in
    default) echo "--scale 2" ;;
    scale-*) echo "--scale ${1#scale-}" ;;
    full-hd | full-4k) echo "--fullscreen" ;;
    desktop) echo "" ;;
  esac
}
driver_of() { [ -z "$(screen_of "$1")" ] && echo offscreen || echo x11; }
screen_of() {
  case $1 in
    full-hd) echo 1920x1080 ;;
    full-4k) echo 3840x2160 ;;
    desktop) echo 1366x768 ;;
  esac
}

# start_display MODE: its X display (and openbox for the desktop), DISPLAY
# exported; nothing for the offscreen driver.
start_display() {
  local screen; screen=$(screen_of "$1")
  [ -n "$screen" ] || return 0
  if [ -n "${XDISPLAY:-}" ]; then
    Xvfb ":$XDISPLAY" -screen 0 "${screen}x24" -nolisten tcp -noreset 2> "$dir/xvfb.log" &
    x_pids+=($!)
    export DISPLAY=":$XDISPLAY"
  else
    rm -f "$dir/display"
    Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3> "$dir/display" 2> "$dir/xvfb.log" &
    x_pids+=($!)
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
    DISPLAY=":$(head -n1 "$dir/display" 2> /dev/null)"
    export DISPLAY
  fi
  for _ in $(seq 100); do xprop -root > /dev/null 2>&1 && break; sleep 0.05; done
  xprop -root > /dev/null 2>&1 || { echo "Xvfb did not start: $(tail -n1 "$dir/xvfb.log")" >&2; exit 1; }
  [ "$1" = desktop ] || return 0
  openbox > /dev/null 2>&1 &
  x_pids+=($!)
  # Openbox takes windows only once its start-up is over.
  for _ in $(seq 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q window &&
      xprop -root _NET_WORKAREA 2> /dev/null | grep -q =; then
      sleep 0.5
      return 0
    fi
    sleep 0.05
  done
  echo "openbox did not start" >&2
  exit 1
}

# The window's presents in MODE, and the floor's arguments for them.
record_presents() {
  local mode=$1
  start_display "$mode"
  # shellcheck disable=SC2046
  SDL_VIDEODRIVER=$(driver_of "$mode") SDL_AUDIODRIVER=dummy \
    PORUTANGA_PROBE_PRESENTS="$dir/$mode.presents" PORUTANGA_PROBE_OUT=/dev/null \
    "$tools/porutanga_bench_run" --out /dev/null --preload "$tools/libporutanga_sdl_probe.so" -- \
    "$exe" --window $(options_of "$mode") --script "$dir/flight.scn" > /dev/null 2>&1
  stop_display
  [ -s "$dir/$mode.presents" ] || { echo "$mode: the window presented nothing" >&2; exit 1; }
  local size; size=$(head -n1 "$dir/$mode.presents" | awk '{ print $4 "x" $5 }')
  case $mode in
    full-*) echo "--fullscreen" > "$dir/$mode.floor-args" ;;
    *) echo "--size $size" > "$dir/$mode.floor-args" ;;
  esac
  awk '{ px = 0; for (i = 2; i + 3 <= NF; i += 4) px += $(i + 2) * $(i + 3); print px, (NF - 1) / 4 }' \
    "$dir/$mode.presents" | sort -n |
    awk -v m="$mode" -v s="$size" '{ px[NR] = $1; r += $2 }
      END { printf "%s: the window is %s; %d presents, %d rectangles, a median of %d pixels a present\n", m, s, NR, r, px[int((NR + 1) / 2)] }'
  # A window resized after its first present (by a window manager) would
  # need a floor resized too.
  awk -v s="$size" -v w="${size%x*}" -v h="${size#*x}" 'NF == 5 && $2 == 0 && $3 == 0 && ($4 > w || $5 > h) { print "the window'"'"'s size changed to " $4 "x" $5 " at " $1 " ms: the floor stays at " s; exit }' \
    "$dir/$mode.presents" >&2
}

# measure MODE WHO TURN COMMAND...: one run, "turn cpu% switches/s load"
# appended to $dir/MODE.WHO.
measure() {
  local mode=$1 who=$2 turn=$3; shift 3
  local l; l=$(load)
  rm -f "$dir/r"
  SDL_VIDEODRIVER=$(driver_of "$mode") SDL_AUDIODRIVER=dummy \
    "$tools/porutanga_bench_run" --out "$dir/r" -- "$@" > /dev/null 2>&1 || true
  [ "$(field status "$dir/r" 2> /dev/null)" = 0 ] || { echo "$mode $who: the run did not end well: $(cat "$dir/r" 2> /dev/null)" >&2; return 0; }
  awk -v t="$turn" -v w="$(field wall_ms "$dir/r")" -v u="$(field user_ms "$dir/r")" -v s="$(field sys_ms "$dir/r")" \
    -v c="$(field switches "$dir/r")" -v l="$l" \
    'BEGIN { printf "%d %.3f %.0f %s\n", t, 100 * (u + s) / w, c * 1000 / w, l }' >> "$dir/$mode.$who"
}

echo "the window beside its floor, the long flight ($end_ms ms), $turns turns"
for mode in $modes; do record_presents "$mode"; done

turn_loads=""
for turn in $(seq "$turns"); do
  turn_loads+=" $(load)"
  for mode in $modes; do
    start_display "$mode"
    # shellcheck disable=SC2046
    measure "$mode" floor "$turn" "$tools/porutanga_window_floor" "$dir/$mode.presents" "$end_ms" $(cat "$dir/$mode.floor-args")
    # shellcheck disable=SC2046
    measure "$mode" window "$turn" "$exe" --window $(options_of "$mode") --script "$dir/flight.scn"
    if [ -n "$before" ]; then
      # shellcheck disable=SC2046
      measure "$mode" before "$turn" "$before" --window $(options_of "$mode") --script "$dir/flight.scn"
    fi
    stop_display
  done
done

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else print v[int((NR + 1) / 2)] }'; }
echo "load average (1 min) at each turn's start:$turn_loads"
for mode in $modes; do
  where=$(driver_of "$mode")
  [ -z "$(screen_of "$mode")" ] || where+="${XDISPLAY:+ on :$XDISPLAY}, Xvfb $(screen_of "$mode")"
  [ "$mode" != desktop ] || where+=" with openbox"
  echo "$mode ($where):"
  floor_cpu=$(cut -d' ' -f2 "$dir/$mode.floor" 2> /dev/null | median)
  for who in floor window before; do
    [ -s "$dir/$mode.$who" ] || continue
    cpu=$(cut -d' ' -f2 "$dir/$mode.$who" | median)
    sw=$(cut -d' ' -f3 "$dir/$mode.$who" | median)
    runs=$(sort -n -k1 "$dir/$mode.$who" | awk '{ printf " %.2f", $2 }')
    loads=$(sort -n -k1 "$dir/$mode.$who" | awk '{ printf " %s", $4 }')
    ratio=""
    if [ "$who" != floor ] && [ -s "$dir/$mode.floor" ]; then
      # Each turn's ratio too: the floor and the build ran side by side.
      per_turn=$(join <(sort -k1,1 "$dir/$mode.floor") <(sort -k1,1 "$dir/$mode.$who") | awk '{ printf " %.2f", $5 / $2 }')
      ratio=$(awk -v a="$cpu" -v b="$floor_cpu" 'BEGIN { printf "%.2f", a / b }')
      ratio="  ÷ floor $ratio (turns:$per_turn)"
    fi
    printf '  %-6s %5.2f %% of a core, %4d switches/s (turns:%s; load%s)%s\n' "$who" "$cpu" "$sw" "$runs" "$loads" "$ratio"
  done
done
