#!/usr/bin/env bash
# The core in the real frontend: RetroArch, under Xvfb, replays a recording
# loaded as content for N frames and takes a screenshot of the last one,
# which must be the headless runner's picture of that frame, pixel for
# pixel. Skipped (status 77) where RetroArch or Xvfb is not installed.
#
#   tests/libretro/retroarch.sh FRONTEND CORE PORUTANGA SOURCE_DIR
set -u
frontend=$(realpath "$1")
core=$(realpath "$2")
porutanga=$(realpath "$3")
source=$(realpath "$4")
source "$(dirname "${BASH_SOURCE[0]}")/../shell/need.sh"
skip_without retroarch xvfb-run dbus-run-session python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

replay=$source/tests/replays/long-flight.scn
frames=300
# RetroArch's own settings kept away from the user's; no sound device, no
# menu, nothing saved or loaded on its own.
mkdir home
cat >retroarch.cfg <<CFG
audio_driver = "null"
menu_driver = "null"
gamemode_enable = "false"
video_gpu_screenshot = "false"
video_vsync = "false"
video_fullscreen = "false"
pause_nonactive = "false"
config_save_on_exit = "false"
savestate_auto_load = "false"
savestate_auto_save = "false"
content_history_size = "0"
history_list_enable = "false"
screenshot_directory = "$work"
savestate_directory = "$work"
savefile_directory = "$work"
system_directory = "$work"
CFG
HOME=$work/home XDG_CONFIG_HOME=$work/home timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" \
  dbus-run-session retroarch -c retroarch.cfg -L "$core" "$replay" --max-frames=$frames \
  --max-frames-ss --max-frames-ss-path="$work/shot.png" >retroarch.log 2>&1
if [[ ! -s shot.png ]]; then
  echo "FAIL: RetroArch left no screenshot"
  tail -20 retroarch.log
  exit 1
fi

# The same recording with the picture of that frame taken where its
# retrace begins, in time order among the recording's lines.
python3 - "$replay" frame.scn $frames <<'PY'
import re, sys
source, out, frame = sys.argv[1], sys.argv[2], int(sys.argv[3])
ns = frame * 848 * 440 * 10**9 // 21052600
dump = f"{ns // 10**9}.{ns % 10**9:09d}s png headless.png"
def seconds(word):
    m = re.fullmatch(r"([0-9.]+)(ms|s|m)?", word)
    if not m:
        return None
    value, unit = float(m.group(1)), m.group(2) or "s"
    return value / 1000 if unit == "ms" else value * 60 if unit == "m" else value
lines, placed = [], False
for line in open(source).read().splitlines():
    words = line.split()
    t = seconds(words[0]) if words and not line.startswith("#") else None
    if not placed and t is not None and ns / 1e9 < t:
        lines.append(dump)
        placed = True
    lines.append(line)
if not placed:
    lines.append(dump)
open(out, "w").write("\n".join(lines) + "\n")
PY
"$porutanga" --headless frame.scn >/dev/null
if ! "$frontend" --same-picture shot.png headless.png; then
  echo "FAIL: RetroArch's frame $frames is not the headless picture of that frame"
  exit 1
fi
echo "retroarch: frame $frames as the headless runner shows it"
