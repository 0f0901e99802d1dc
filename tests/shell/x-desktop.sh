# Sourced by the scripts that play the window on a real X desktop (Xvfb
# with openbox). It makes $work, a scratch folder; $pids are the processes
# to end, each one killed and the folder removed at exit.
#
#   start_screen WxH [NUMBER]   ends the desktop before, if any; starts
#                               Xvfb at WxH on display NUMBER and openbox on
#                               it ($wm), DISPLAY exported, and returns once
#                               the window manager takes windows
#   start_server WxH [NUMBER]   the same without the window manager; the
#                               server's process is $server
#
# Without NUMBER the display is drawn at random from a range no desktop
# uses, and drawn again when another server has it (Xvfb takes its lock or
# gives up), so that runs side by side never share a server.
work=$(mktemp -d)
pids=()
cleanup() {
  # A stopped one too (the tests stop the server or the window manager).
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && kill -CONT "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_server() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
  local fixed=${2:-} number=""
  for _ in $(seq 20); do
    if [ -n "$fixed" ]; then
      number=$fixed
    else
      number=$((RANDOM % 4000 + 1000))
      [ -e "/tmp/.X$number-lock" ] && continue
    fi
    # -noreset: the probes below come and go before the window manager does.
    Xvfb ":$number" -screen 0 "$1x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    server=$!
    for _ in $(seq 100); do
      kill -0 "$server" 2>/dev/null || break
      DISPLAY=":$number" xprop -root >/dev/null 2>&1 && break
      sleep 0.05
    done
    if kill -0 "$server" 2>/dev/null; then
      pids+=("$server")
      break
    fi
    number=""
    [ -z "$fixed" ] || break
  done
  if [ -z "$number" ]; then
    echo "FAIL: no X display could be started (see Xvfb's log: $(tail -n 1 "$work/xvfb.log"))"
    exit 1
  fi
  export DISPLAY=":$number"
}

start_screen() {
  start_server "$@"
  openbox >"$work/openbox.log" 2>&1 &
  wm=$!
  pids+=("$wm")
  # Openbox says it is there before it takes its first window: a window
  # mapped in between is never framed, and SDL waits for its map for ever.
  # The work area comes with the end of its start-up, and a moment more.
  for _ in $(seq 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window &&
      xprop -root _NET_WORKAREA 2>/dev/null | grep -q =; then
      sleep 0.5
      return
    fi
    sleep 0.05
  done
  echo "FAIL: openbox did not start on $DISPLAY ($(tail -n 1 "$work/openbox.log"))"
  exit 1
}
