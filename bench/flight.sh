#!/usr/bin/env bash
# The hosts' cost in play and on the quiet screens, as the player gets it
# with the default settings: the long recorded flight
# (tests/replays/long-flight.scn, its dumps left out) replayed live, and the
# title screen with nobody at the keys. Given two executables it runs them
# in turn, so that both see the same load, and prints the ratio.
#
#   window play     --window --script flight   (offscreen video, dummy sound)
#   window title    --window, 20 s of the title screen
#   window gameover --window, a game lost at once: RETURN at 0.5 s, the ship
#                   meets the roof at 1 s, the bells, the five seconds of
#                   game over, 7 s in all
#   window scale N  the flight at --scale N (1, 2, 3, 4), the 4:3 shape
#   window full     the flight full screen, fitted to fill it (the default
#                   fit): on the offscreen driver's only desktop, 1024 x 768,
#                   and on a 1920 x 1080 one (Xvfb and SDL's X11 driver;
#                   skipped, with a line, without Xvfb)
#   window pad      the title screen (20 s) and the flight, --mute, on an X
#                   display (Xvfb, SDL's X11 driver) with a gamepad plugged
#                   in (SDL's virtual joystick, from the preloaded probe;
#                   skipped, with a line, without Xvfb), left alone: with a
#                   device node the host can sleep on (the probe's named
#                   pipe, as a real pad's /dev/input node), and the title
#                   screen again with none (the host then polls for it)
#   terminal play   --terminal --script flight in tmux (80 x 25)
#   terminal title  --terminal, 20 s of the title screen in tmux
#
# Each figure: the process's processor time (all threads) over its wall
# time, as a share of one core; context switches a second (given up and
# taken, all threads); for the terminal the bytes it wrote a second (all
# of them go to the terminal). Start-up is included. SDL's offscreen video
# and dummy sound drivers stand in for a display and a sound card; nothing
# else is forced, so the window decides for itself that there is no GPU.
#
# Usage: [XDISPLAY=N] bench/flight.sh [--runs N] [--only WHAT] EXE [OTHER_EXE]
#   XDISPLAY: the X display number for the runs on Xvfb (default: a free one).
#   WHAT: window-play window-title window-gameover window-scale window-full window-pad terminal-play
#         terminal-title
# porutanga_bench_run is looked for in BENCH_TOOLS (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=3
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    *) break ;;
  esac
done
exes=()
for e in "$@"; do exes+=("$(realpath "$e")"); done
[ ${#exes[@]} -ge 1 ] || { echo "usage: bench/flight.sh [--runs N] [--only WHAT] EXE [OTHER_EXE]" >&2; exit 2; }
tools=$(realpath "${BENCH_TOOLS:-build/release}")
run=$tools/porutanga_bench_run
[ -x "$run" ] || { echo "missing $run: build with -DPORUTANGA_BENCH=ON" >&2; exit 2; }
dir=$(mktemp -d)
socket=porutanga-flight-$$
xvfb_pid=""
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$dir"' EXIT

grep -v -E '^[^#]* (text|attrs|cells|png) ' tests/replays/long-flight.scn > "$dir/flight.scn"
# The player's own settings file stays out of the measurement.
export XDG_CONFIG_HOME="$dir/config"
echo "20s end" > "$dir/title.scn"
printf '500ms tap RETURN\n7s end\n' > "$dir/gameover.scn"
load() { cut -d' ' -f1 /proc/loadavg; }
field() { awk -v k="$1" '{ for (i = 1; i < NF; i++) if ($i == k) print $(i + 1) }' "$2"; }

# measure NAME EXE ARGS...: one run; appends "cpu% switches/s bytes/s load" to $dir/NAME.<n>
measure_window() { measure_with offscreen "$@"; }
# The same on an X display of its own (DISPLAY set by start_xvfb).
measure_x() { measure_with x11 "$@"; }
measure_with() {  # measure_with VIDEO_DRIVER NAME N EXE ARGS...
  local video=$1 name=$2 n=$3; shift 3
  local l; l=$(load)
  # The player's own settings file stays out of the measurement.
  XDG_CONFIG_HOME="$dir/config" SDL_VIDEODRIVER=$video SDL_AUDIODRIVER=dummy \
    "$run" --out "$dir/r" -- "$@" > /dev/null 2>&1 || true
  record "$name" "$n" "$l"
}
# The same with a gamepad plugged in (bench/sdl_probe.cpp), with a node to
# sleep on or (measure_bare_pad) none.
measure_pad() { measure_pad_with node "$@"; }
measure_bare_pad() { measure_pad_with 1 "$@"; }
measure_pad_with() {  # measure_pad_with PROBE_GAMEPAD NAME N EXE ARGS...
  local pad=$1 name=$2 n=$3; shift 3
  local l; l=$(load)
  PORUTANGA_PROBE_GAMEPAD=$pad PORUTANGA_PROBE_OUT=/dev/null XDG_CONFIG_HOME="$dir/config" \
    SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    "$run" --out "$dir/r" --preload "$tools/libporutanga_sdl_probe.so" -- "$@" > /dev/null 2>&1 || true
  record "$name" "$n" "$l"
}
# start_xvfb WIDTHxHEIGHT: a virtual X display of that size, without a
# window manager (full screen is then the whole display); DISPLAY names it.
start_xvfb() {
  if [ -n "${XDISPLAY:-}" ]; then
    Xvfb ":$XDISPLAY" -screen 0 "$1x24" -nolisten tcp 2> /dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -S "/tmp/.X11-unix/X$XDISPLAY" ] && break; sleep 0.05; done
    kill -0 "$xvfb_pid" 2> /dev/null || { echo "Xvfb did not start on :$XDISPLAY" >&2; return 1; }
    export DISPLAY=":$XDISPLAY"
    return
  fi
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3> "$dir/display" 2> /dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
  [ -s "$dir/display" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$dir/display")"
}
stop_xvfb() {
  kill "$xvfb_pid" 2> /dev/null || true
  wait "$xvfb_pid" 2> /dev/null || true
  xvfb_pid=""
}
measure_terminal() {
  local name=$1 n=$2; shift 2
  local l; l=$(load)
  rm -f "$dir/r"
  local cmd="SDL_AUDIODRIVER=dummy '$run' --out '$dir/r' --"
  for a in "$@"; do cmd+=" '$a'"; done
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s "t$RANDOM" "$cmd"
  for _ in $(seq 600); do [ -s "$dir/r" ] && break; sleep 0.1; done
  record "$name" "$n" "$l"
}
record() {
  local name=$1 n=$2 l=$3
  [ "$(field status "$dir/r")" = 0 ] || { echo "$name: the run did not end well: $(cat "$dir/r" 2>/dev/null)" >&2; return; }
  awk -v w="$(field wall_ms "$dir/r")" -v u="$(field user_ms "$dir/r")" -v s="$(field sys_ms "$dir/r")" \
      -v c="$(field switches "$dir/r")" -v b="$(field written "$dir/r")" -v l="$l" \
      'BEGIN { printf "%.2f %.0f %.0f %s\n", 100 * (u + s) / w, c * 1000 / w, b * 1000 / w, l }' >> "$dir/$name.$n"
}
report() {  # report NAME LABEL: each executable's median, and their ratio
  [ -n "${BENCH_DEBUG:-}" ] && cat "$dir/$1".* >&2
  local name=$1 label=$2 line="" first=""
  for n in "${!exes[@]}"; do
    [ -s "$dir/$name.$n" ] || continue
    local m
    m=$(sort -n "$dir/$name.$n" | awk -v term="$([[ $name == terminal* ]] && echo 1 || echo 0)" '{ c[NR] = $1; s[NR] = $2; b[NR] = $3; l = l " " $4 }
      END { k = int((NR + 1) / 2); printf "%.2f %% of a core, %d switches/s%s (runs:", c[k], s[k], (b[k] > 0 && term) ? sprintf(", %d bytes/s", b[k]) : "";
            for (i = 1; i <= NR; i++) printf " %.2f", c[i]; printf "; load%s)", l }')
    line+="  [$((n + 1))] $m"$'\n'
    local cpu; cpu=$(sort -n "$dir/$name.$n" | awk '{ c[NR] = $1 } END { print c[int((NR + 1) / 2)] }')
    if [ -z "$first" ]; then first=$cpu; else line+="  ratio [2]/[1]: $(awk -v a="$first" -v b="$cpu" 'BEGIN { printf "%.2f", b / a }')"$'\n'; fi
  done
  printf '%s\n%s' "$label" "$line"
}
want() { [ -z "$only" ] || [ "$only" = "$1" ]; }
# runs_of MEASURE NAME ARGS...: the runs of one figure, each executable in
# turn in every round, so that both see the same load.
runs_of() {
  local measure=$1 name=$2; shift 2
  for _ in $(seq "$runs"); do for n in "${!exes[@]}"; do
    "$measure" "$name" "$n" "${exes[$n]}" "$@"
  done; done
}

if want window-play; then
  runs_of measure_window window-play --window --scale 2 --script "$dir/flight.scn"
  report window-play "window, the long flight in play (default --scale 2, 4:3):"
fi
if want window-title; then
  runs_of measure_window window-title --window --scale 2 --script "$dir/title.scn"
  report window-title "window, 20 s of the title screen:"
fi
if want window-gameover; then
  runs_of measure_window window-gameover --window --scale 2 --script "$dir/gameover.scn"
  report window-gameover "window, a game lost at once and its game over, 7 s:"
fi
if want window-scale; then
  for scale in 1 2 3 4; do
    runs_of measure_window "window-scale$scale" --window --scale "$scale" --script "$dir/flight.scn"
    report "window-scale$scale" "window, the long flight at --scale $scale:"
  done
fi
if want window-full; then
  runs_of measure_window window-full --window --fullscreen --script "$dir/flight.scn"
  report window-full "window, the long flight full screen on the offscreen driver's 1024 x 768:"
  if command -v Xvfb > /dev/null && start_xvfb 1920x1080; then
    runs_of measure_x window-full-hd --window --fullscreen --script "$dir/flight.scn"
    stop_xvfb
    report window-full-hd "window, the long flight full screen on a 1920 x 1080 X display (Xvfb):"
  else
    echo "window, full screen on 1920 x 1080: skipped (no Xvfb; apt-get install xvfb)"
  fi
fi
if want window-pad; then
  if ! command -v Xvfb > /dev/null; then
    echo "window, a gamepad plugged in: skipped (no Xvfb; apt-get install xvfb)"
  elif [ ! -e "$tools/libporutanga_sdl_probe.so" ]; then
    echo "window, a gamepad plugged in: skipped (no $tools/libporutanga_sdl_probe.so)"
  elif start_xvfb 1280x1024; then
    runs_of measure_pad window-pad-title --window --mute --script "$dir/title.scn"
    runs_of measure_pad window-pad-play --window --mute --script "$dir/flight.scn"
    runs_of measure_bare_pad window-pad-bare-title --window --mute --script "$dir/title.scn"
    stop_xvfb
    report window-pad-title "window, 20 s of the title screen with a gamepad plugged in (Xvfb):"
    report window-pad-play "window, the long flight with a gamepad plugged in (Xvfb):"
    report window-pad-bare-title "window, 20 s of the title screen with a gamepad that has no device node (Xvfb):"
  fi
fi
if want terminal-play; then
  runs_of measure_terminal terminal-play --terminal --script "$dir/flight.scn"
  report terminal-play "terminal in tmux, the long flight in play:"
fi
if want terminal-title; then
  runs_of measure_terminal terminal-title --terminal --script "$dir/title.scn"
  report terminal-title "terminal in tmux, 20 s of the title screen:"
fi
