#!/usr/bin/env bash
# A live run, recorded, replays exactly: the window host (SDL's offscreen
# driver, real clock) plays a script with dumps at checkpoints and records
# the run; the recording, with the same checkpoints added, replays on the
# headless runner; the dumps and the whole trace must be identical.
#
#   tests/replay-roundtrip.sh PORUTANGA [HOST-OPTION [PLAYER-OPTIONS]]
# HOST-OPTION is --window (default) or --terminal (run inside a pty by script(1)).
# PLAYER-OPTIONS (one word list) are given to the live run, and the same
# settings, the other way round where they can be, stand in its settings
# file: how the game is shown and heard never changes what it plays.
set -u
exe=$(realpath "$1")
host=${2:---window}
read -r -a player <<< "${3:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
if [[ ${#player[@]} -gt 0 ]]; then
  export XDG_CONFIG_HOME="$work/config"
  mkdir -p config/porutanga
  printf '%s\n' 'scale = 3' 'aspect = 1:1' 'fit = integer' 'fullscreen = yes' \
    'window = 700x500' 'volume = 5' 'key-linger = 100' 'not-a-key = 1' 'broken' \
    > config/porutanga/settings
fi

cat > live.scn <<'SCRIPT'
500ms tap RETURN
700ms press SPACE
900ms release SPACE
1100ms press SPACE
1300ms text a.txt
1300ms cells a.cells
1400ms release SPACE
1600ms press RIGHT
1700ms release RIGHT
2000ms text b.txt
2000ms cells b.cells
2000ms attrs b.attrs
2100ms end
SCRIPT

mkdir live replay
if [[ $host == --window ]]; then
  if ! "$exe" --help | grep -q -- '--window'; then
    echo "skipped: this build has no window host"
    exit 0
  fi
  # The graphics libraries SDL loads keep allocations of their own until
  # exit; under the leak checker those are not this program's leaks.
  (cd live && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$exe" --window --mute "${player[@]}" --script ../live.scn --record ../rec.scn \
    --trace ../live.trace) \
    > live.out 2>&1 || { echo "FAIL: the live run failed"; cat live.out; exit 1; }
else
  (cd live && TERM=xterm-256color script -qec \
    "stty cols 80 rows 25; '$exe' --terminal ${player[*]} --script ../live.scn --record ../rec.scn --trace ../live.trace" \
    /dev/null < /dev/null) > live.out 2>&1 || { echo "FAIL: the live run failed"; exit 1; }
fi

# The recording with the checkpoints of the live script, in time order
# (the checkpoints go after the keys of the same time, as in the script).
grep -v ' end$' rec.scn > replay.scn
grep -E ' (text|cells|attrs) ' live.scn >> replay.scn
grep ' end$' rec.scn >> replay.scn
python3 - replay.scn <<'PY'
import sys, re
path = sys.argv[1]
head, timed = [], []
for i, line in enumerate(open(path).read().splitlines()):
    m = re.match(r'^(\d+(?:\.\d+)?)(ms|s) ', line)
    if line.startswith('#') or line.startswith('0 set') or not m:
        head.append(line)
        continue
    t = float(m.group(1)) * (1e6 if m.group(2) == 'ms' else 1e9)
    timed.append((round(t), i, line))
timed.sort()
open(path, 'w').write('\n'.join(head + [l for _, _, l in timed]) + '\n')
PY
(cd replay && "$exe" --headless ../replay.scn --trace ../replay.trace > ../replay.out 2>&1) ||
  { echo "FAIL: the replay failed"; cat replay.out; exit 1; }

failures=0
for f in a.txt a.cells b.txt b.cells b.attrs; do
  if ! cmp -s "live/$f" "replay/$f"; then
    echo "FAIL: $f differs between the live run and its replay"
    diff "live/$f" "replay/$f" | head -10
    failures=$((failures + 1))
  fi
done
if ! cmp -s live.trace replay.trace; then
  echo "FAIL: the traces differ"
  diff live.trace replay.trace | head -10
  failures=$((failures + 1))
fi
# The same recording on the other timer clock cannot be the same run: the
# replay must say so, not play something else.
(cd replay && "$exe" --headless ../replay.scn --timer-clock 2.4576 > ../other.out 2> ../other.err)
status=$?
if [[ $status -ne 2 ]] || ! grep -q "cannot reproduce" other.err; then
  echo "FAIL: a replay on the other timer clock gave status $status:"
  cat other.err
  failures=$((failures + 1))
fi
lines=$(wc -l < live.trace)
echo "replay of a $host run: $failures differences ($lines trace lines compared)"
[[ $failures -eq 0 ]]
