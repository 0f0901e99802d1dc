#!/usr/bin/env bash
# Bad input, as a table: each case must end with its documented status and
# exactly one line on standard error that names what was wrong, and leave no
# dump file behind.
#
#   tests/bad-input.sh PORUTANGA
set -u
exe=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

printf '0 text t.txt\n+0 end\n' > ok.scn
printf '12xs tap RETURN\n' > bad-time.scn
printf '2s tap RETURN\n1s tap RETURN\n' > backwards.scn
printf '1s tap RETRUN\n' > bad-key.scn
printf '1s jump\n' > bad-command.scn
printf '1s text no/such/dir/t.txt\n' > unwritable.scn
printf '0 set format 1\n0 set timer-clock 1.9968\n1s text t.txt\n+0 end\n' > recorded.scn
printf '0 set format 7\n' > newer.scn

failures=0
prefix=
# status | expected phrase on stderr | arguments...
check() {
  local want=$1 phrase=$2
  shift 2
  rm -f t.txt
  $prefix "$exe" "$@" > out.txt 2> err.txt < /dev/null
  local got=$?
  local lines
  lines=$(wc -l < err.txt)
  if [[ $got -ne $want ]] || [[ $lines -ne 1 ]] || ! grep -qF -- "$phrase" err.txt; then
    echo "FAIL: porutanga $* -> status $got (want $want), stderr ($lines lines):"
    head -n 20 err.txt | sed 's/^/    /'
    failures=$((failures + 1))
  elif [[ -e t.txt ]]; then
    echo "FAIL: porutanga $* left a dump behind"
    failures=$((failures + 1))
  fi
}

# Every option that takes a value, without one.
for opt in --headless --trace --timer-clock --dos-memory --start-time --max-time --scale \
           --aspect --wav --record --speed --key-linger --script; do
  check 2 "$opt" "$opt"
done
# An empty file name names no file: refused, never taken for "none given".
check 2 "--headless: an empty file name" --headless ""
for opt in --trace --wav --record; do
  check 2 "$opt: an empty file name" --headless ok.scn "$opt" ""
done
check 2 "--script: an empty file name" --script "" --terminal
# Bad values.
check 2 "--timer-clock" --timer-clock 8 --headless ok.scn
check 2 "--dos-memory" --dos-memory -1 --headless ok.scn
check 2 "--dos-memory" --dos-memory 999 --headless ok.scn
check 2 "--dos-memory" --dos-memory lots --headless ok.scn
check 2 "--start-time" --start-time "yesterday" --headless ok.scn
check 2 "--start-time" --start-time "1994-13-01 12:00:00" --headless ok.scn
check 2 "--max-time" --max-time 0 --headless ok.scn
check 2 "--max-time" --max-time soon --headless ok.scn
check 2 "--scale" --scale 0
check 2 "--aspect" --aspect 3:2
check 2 "--speed" --speed 0
check 2 "--key-linger" --key-linger x
check 2 "--frobnicate" --frobnicate
check 2 "--headless" --headless ok.scn --window
# Scripts.
check 2 "missing.scn" --headless missing.scn
check 2 "bad-time.scn:1" --headless bad-time.scn
check 2 "backwards.scn:2" --headless backwards.scn
check 2 "bad-key.scn:1" --headless bad-key.scn
check 2 "bad-command.scn:1" --headless bad-command.scn
check 2 "unwritable.scn:1" --headless unwritable.scn
check 2 "newer.scn:1" --headless newer.scn
# A recording replayed with other settings.
check 2 "recorded.scn:2" --headless recorded.scn --timer-clock 2.4576
# libpng is opened only when a picture is written; where it cannot be, that
# dump fails in one line that names it, and leaves no file.
mkdir -p no-libpng
: > no-libpng/libpng16.so.16
printf '1s png t.png\n+0 end\n' > picture.scn
prefix="env LD_LIBRARY_PATH=$work/no-libpng${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
check 2 "picture.scn:1: cannot write t.png: cannot load libpng" --headless picture.scn
if [[ -e t.png ]]; then
  echo "FAIL: a picture written without libpng"
  failures=$((failures + 1))
fi
# Nowhere to show the game: no display, no terminal.
prefix="env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"
check 2 "display" -S
# A window asked for where none can be shown, as from a root shell or CI
# with no session: one line of ours, none from the libraries under it.
# (What D-Bus keeps when SDL gives up is its own, not for LeakSanitizer.)
no_leaks="ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
prefix="env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR $no_leaks"
check 2 "window" --window -S
prefix="env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR DISPLAY=:64999 $no_leaks"
check 2 "window" --window -S
prefix=

# Outputs that are not plain files stay what they are: a symlink is followed
# and the file it points to replaced; a device, a FIFO or /dev/stdout is
# written in place. Every node and link here is the test's own, in its
# folder, never the system's.
# status | phrase on stderr ("" for none) | what must hold after | arguments...
outcome() {
  local want=$1 phrase=$2 holds=$3
  shift 3
  timeout 60 "$exe" "$@" > out.txt 2> err.txt < /dev/null
  local got=$?
  local lines want_lines=0
  lines=$(wc -l < err.txt)
  [[ -n $phrase ]] && want_lines=1
  if [[ $got -ne $want ]] || [[ $lines -ne $want_lines ]] ||
    { [[ -n $phrase ]] && ! grep -qF -- "$phrase" err.txt; } || ! eval "$holds"; then
    echo "FAIL: porutanga $* -> status $got (want $want), [$holds], stderr:"
    sed 's/^/    /' err.txt
    failures=$((failures + 1))
  fi
}
skipped() { echo "skipped: $*"; }

mkdir -p there
printf 'old\n' > there/real.txt
ln -s there/real.txt link.txt
ln -s /proc/self/fd/1 mystdout
printf '1s text link.txt\n+0 end\n' > via-link.scn
printf '1s text mystdout\n2s text mystdout\n+0 end\n' > via-stdout.scn
printf '1s end\n' > short.scn
mkfifo fifo
outcome 0 "" '[[ -L link.txt ]] && grep -q PRESENTS there/real.txt' --headless via-link.scn
# Both dumps, then the final screen, one after the other in the one file.
outcome 0 "" '[[ -L mystdout ]] && [[ $(grep -c PRESENTS out.txt) -eq 3 ]]' \
  --headless via-stdout.scn
timeout 20 cat fifo > fifo.txt &
outcome 0 "" 'wait $! && [[ -p fifo ]] && grep -q " cli$" fifo.txt' --headless short.scn --trace fifo
if [[ $(id -u) -eq 0 ]] && mknod null c 1 3 2> /dev/null && mknod full c 1 7 2> /dev/null; then
  outcome 0 "" '[[ -c null ]]' --headless short.scn --trace null
  outcome 2 "No space left on device" '[[ -c full ]]' --headless short.scn --trace full
  outcome 2 "No space left on device" '[[ -c full ]]' --headless short.scn --wav full
else
  skipped "device nodes of our own need root"
  if [[ -w /dev/full ]]; then
    ln -s /dev/full full
    outcome 2 "No space left on device" '[[ -L full ]]' --headless short.scn --trace full
  else
    skipped "no full device to write onto"
  fi
fi

# Outputs that would overwrite the script or each other are refused before
# anything is written.
printf '1s text self.scn\n+0 end\n' > self.scn
cp self.scn self.orig
printf '1s text d.txt\n2s cells ./d.txt\n+0 end\n' > twice.scn
ln -s ok.scn ok-link.scn
cp ok.scn ok.orig
outcome 2 "self.scn:1: text self.scn" 'cmp -s self.scn self.orig' --headless self.scn
outcome 2 "--record ok.scn" 'cmp -s ok.scn ok.orig' --headless ok.scn --record ok.scn
outcome 2 "--trace ok-link.scn" 'cmp -s ok.scn ok.orig && [[ -L ok-link.scn ]]' \
  --headless ok.scn --trace ok-link.scn
outcome 2 "--wav ../${work##*/}/ok.scn" 'cmp -s ok.scn ok.orig' \
  --headless ok.scn --wav "../${work##*/}/ok.scn"
outcome 2 "--record x.txt" '[[ ! -e x.txt ]]' --headless short.scn --trace x.txt --record x.txt
outcome 2 "twice.scn:2" '[[ ! -e d.txt ]]' --headless twice.scn
# The player's settings file is read as the script is: no output may land
# on it (nothing written, the file as it was).
mkdir -p conf/porutanga
printf 'volume = 40\n' > conf/porutanga/settings
cp conf/porutanga/settings settings.orig
printf '1s text conf/porutanga/settings\n+0 end\n' > onto-settings.scn
export XDG_CONFIG_HOME=$work/conf
for opt in --record --trace --wav; do
  outcome 2 "$opt conf/porutanga/settings: the same file as the settings file" \
    'cmp -s conf/porutanga/settings settings.orig' --headless short.scn "$opt" conf/porutanga/settings
done
outcome 2 "onto-settings.scn:1: text conf/porutanga/settings: the same file as the settings file" \
  'cmp -s conf/porutanga/settings settings.orig' --headless onto-settings.scn
unset XDG_CONFIG_HOME
# A control byte in a dump's name (a NUL would cut it short).
printf '1s text t.txt\0.scn\n+0 end\n' > nul.scn
check 2 "nul.scn:1" --headless nul.scn
# A dump the run never reached is not a success: after the program exited,
# after the script's end.
printf '300ms tap ESC\n1m text t.txt\n' > after-exit.scn
printf '1s end\n2s text t.txt\n' > after-end.scn
check 2 "after-exit.scn:2" --headless after-exit.scn
check 2 "after-end.scn:2" --headless after-end.scn

# A recording on a full disk: the failure said at once in one line, status 2,
# and what was recorded (whole lines) replays up to its last line, saying so.
{
  echo "1s tap RETURN"
  for _ in $(seq 1 3000); do echo "+50ms tap SPACE 20ms"; done
  echo "+1s end"
} > keys.scn
mkdir -p small
full_disk_rows() {
  local reason=$1
  outcome 2 "$reason" '[[ $(tail -c 1 small/rec.scn | od -An -c) == *"\n"* ]]' \
    --headless keys.scn --record small/rec.scn
  outcome 0 "cut short" true --headless small/rec.scn
}
if [[ $(id -u) -eq 0 ]] && mount -t tmpfs -o size=40k tmpfs small 2> /dev/null; then
  trap 'umount "$work/small" 2> /dev/null; rm -rf "$work"' EXIT
  full_disk_rows "No space left on device"
  umount small
else
  # Without root, the file size limit cuts the recording the same way.
  skipped "a small tmpfs needs root and mount: the file size limit stands in"
  before=$failures
  (ulimit -f 40 && full_disk_rows "File too large" && [[ $failures -eq $before ]]) ||
    failures=$((before + 1))
fi

# Signals during a long run: no temporary file stays behind, the trace
# (complete or absent) is absent, and the recording so far replays up to its
# last event, saying so, instead of running to --max-time.
printf '1s tap RETURN\n1h end\n' > long.scn
for sig in TERM HUP KILL; do
  mkdir -p "sig$sig"
  "$exe" --headless long.scn --trace "sig$sig/t.txt" --record "sig$sig/r.scn" > /dev/null 2>&1 &
  pid=$!
  sleep 0.5
  kill -s "$sig" "$pid"
  wait "$pid" 2> /dev/null
  left=$(ls -A "sig$sig" | grep -v '^r\.scn$')
  if [[ -n $left ]]; then
    echo "FAIL: SIG$sig during --trace left behind: $left"
    failures=$((failures + 1))
  fi
  outcome 0 "cut short" true --headless "sig$sig/r.scn" --max-time 1m
done

# No sound device: one warning line, and the game plays on (status 0).
if "$exe" --help | grep -q -- '--window'; then
  printf '300ms tap ESC\n' > esc.scn
  # (The graphics libraries SDL loads keep allocations until exit: not this
  # program's leaks.)
  prefix="env ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=nosuchdriver"
  check 0 "no sound device" --window --script esc.scn
  # A settings file that is no regular file is not waited for; one far too
  # large is not read (one line, at once); of many bad lines only the first
  # are said.
  mkdir -p fifo-conf/porutanga big-conf/porutanga many-conf/porutanga
  mkfifo fifo-conf/porutanga/settings
  yes "bad line" | head -c 100000000 > big-conf/porutanga/settings
  yes "bad line" | head -n 5000 > many-conf/porutanga/settings
  window="timeout 60 env ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy"
  prefix="$window XDG_CONFIG_HOME=$work/fifo-conf"
  check 0 "fifo-conf/porutanga/settings: not a regular file" --window --script esc.scn
  prefix="$window XDG_CONFIG_HOME=$work/big-conf"
  check 0 "big-conf/porutanga/settings: larger than 64 kilobytes" --window --script esc.scn
  $window XDG_CONFIG_HOME="$work/many-conf" "$exe" --window --script esc.scn > out.txt 2> err.txt
  got=$?
  if [[ $got -ne 0 ]] || [[ $(wc -l < err.txt) -ne 11 ]] || ! grep -q ":10: " err.txt ||
    ! grep -q ": 4990 more lines not used" err.txt; then
    echo "FAIL: a settings file of 5000 bad lines -> status $got, stderr:"
    head -n 20 err.txt | sed 's/^/    /'
    failures=$((failures + 1))
  fi
  rm -rf big-conf
  prefix=
fi

# A locale that is not UTF-8: the terminal says so in one line and plays.
if command -v script > /dev/null; then
  printf '300ms tap ESC\n' > esc.scn
  LC_ALL=C LANG=C TERM=xterm script -qec "stty cols 80 rows 25; '$exe' --terminal --script esc.scn" \
    /dev/null < /dev/null > term.txt 2>&1
  got=$?
  warnings=$(grep -c "locale is not UTF-8" term.txt)
  if [[ $got -ne 0 ]] || [[ $warnings -ne 1 ]]; then
    echo "FAIL: terminal in the C locale -> status $got, $warnings warning lines"
    failures=$((failures + 1))
  fi
fi

echo "bad input: $failures failed"
[[ $failures -eq 0 ]]
