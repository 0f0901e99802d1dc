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
# Whether FILE holds a byte that would act on a terminal (a control byte
# other than the line break) or is not valid UTF-8: what is said must show
# the input it quotes, never hand it to the terminal.
acts_on_terminal() {
  [[ $(LC_ALL=C tr -d '\n\040-\176\200-\377' < "$1" | wc -c) -ne 0 ]] ||
    ! iconv -f UTF-8 -t UTF-8 "$1" > /dev/null 2>&1
}
# status | expected phrase on stderr | arguments...
check() {
  local want=$1 phrase=$2
  shift 2
  rm -f t.txt
  $prefix "$exe" "$@" > out.txt 2> err.txt < /dev/null
  local got=$?
  local lines
  lines=$(wc -l < err.txt)
  if [[ $got -ne $want ]] || [[ $lines -ne 1 ]] || ! grep -qF -- "$phrase" err.txt ||
    acts_on_terminal err.txt; then
    echo "FAIL: porutanga ${*@Q} -> status $got (want $want), stderr ($lines lines, the first 2000 bytes):"
    head -c 2000 err.txt | od -c | sed 's/^/    /'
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
# Input a message quotes is shown whole and escaped (\xHH for a control
# byte or a byte that is not UTF-8), so that it cannot set the terminal's
# title or clear its screen, and a NUL cuts nothing short; a file name
# that reads as itself stays bare.
printf '1s tap \033]2;X\007\n' > title.scn
printf '1s tap RET\0URN\n' > nul-key.scn
printf '1s \377\376 RETURN\n' > not-utf8.scn
printf '0 set format 1\n0 set colour\033[31m red\n' > rec-name.scn
printf '0 set format 1\n0 set timer-clock 1.99\03368\n' > rec-value.scn
printf '0 set format 1\n0 set program -S\033[2J\n1s end\n' > rec-args.scn
check 2 "title.scn:1: unknown key '\x1b]2;X\x07'" --headless title.scn
check 2 "nul-key.scn:1: unknown key 'RET\x00URN'" --headless nul-key.scn
check 2 "not-utf8.scn:1: unknown command '\xff\xfe'" --headless not-utf8.scn
check 2 "rec-name.scn:2: unknown setting 'colour\x1b[31m'" --headless rec-name.scn
check 2 "rec-value.scn:2: --timer-clock: '1.99\x1b68' is not" --headless rec-value.scn
check 2 "program arguments '-S\x1b[2J', but this run has '-X'" --headless rec-args.scn -- -X
check 2 "'no\x1b]2;X\x07such.scn': cannot read" --headless $'no\e]2;X\asuch.scn'
printf '1s jump\n' > $'odd\tname.scn'
check 2 "'odd\tname.scn':1: unknown command 'jump'" --headless $'odd\tname.scn'
cp ok.scn $'odd\tok.scn'
check 2 "--record 'odd\tok.scn': the same file as the script 'odd\tok.scn'" \
  --headless $'odd\tok.scn' --record $'odd\tok.scn'
check 2 "--scale: '\x1b[2J' is not" --scale $'\e[2J'
check 2 "'--frob\x1b[2J': unknown option" $'--frob\e[2J'
check 2 "'\xe9t\xe9' has characters DOS cannot take" --headless ok.scn -- $'\xe9t\xe9'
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
  $prefix timeout 60 "$exe" "$@" > out.txt 2> err.txt < /dev/null
  local got=$?
  local lines want_lines=0
  lines=$(wc -l < err.txt)
  [[ -n $phrase ]] && want_lines=1
  if [[ $got -ne $want ]] || [[ $lines -ne $want_lines ]] ||
    { [[ -n $phrase ]] && ! grep -qF -- "$phrase" err.txt; } || ! eval "$holds" ||
    acts_on_terminal err.txt; then
    echo "FAIL: porutanga ${*@Q} -> status $got (want $want), [$holds], stderr:"
    od -c err.txt | sed 's/^/    /'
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
# A window that cannot start has touched no output: the recording it was to
# replace stays whole, no new one is made, a FIFO is not even opened.
cp ok.scn kept.scn
prefix="env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR DISPLAY=:64999 $no_leaks"
outcome 2 "window" 'cmp -s kept.scn ok.scn' --window --record kept.scn -S
outcome 2 "window" '[[ ! -e new-rec.scn ]]' --window --record new-rec.scn -S
outcome 2 "window" 'cmp -s kept.scn ok.scn' --window --trace fifo --record kept.scn -S
prefix=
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

# Names as long as a folder entry can be (247 to 255 bytes) are written like
# any other: a dump, the trace, the sound and the recording.
mkdir -p long
for length in 247 255; do
  name=long/$(head -c "$((length - 4))" /dev/zero | tr '\0' n).txt
  printf '1s text %s\n+0 end\n' "$name" > long-name.scn
  outcome 0 "" "grep -q PRESENTS $name && [[ \$(ls -A long | wc -l) -eq 1 ]] && rm $name" \
    --headless long-name.scn
  for opt in --trace --wav --record; do
    outcome 0 "" "[[ -s $name ]] && [[ \$(ls -A long | wc -l) -eq 1 ]] && rm $name" \
      --headless short.scn "$opt" "$name"
  done
done

# A loop of symlinks, or a chain longer than the kernel follows, leads to no
# file: refused before the run, the links left as they were.
ln -s loop-b loop-a
ln -s loop-a loop-b
for i in $(seq 0 44); do ln -s "chain$((i + 1))" "chain$i"; done
printf '1s text loop-a\n+0 end\n' > via-loop.scn
outcome 2 "via-loop.scn:1: text loop-a: " '[[ -L loop-a ]]' --headless via-loop.scn
for out in loop-a chain0; do
  for opt in --trace --wav --record; do
    outcome 2 "$opt $out: " "[[ -L $out ]] && [[ ! -e chain45 ]]" --headless short.scn "$opt" "$out"
  done
done
# In a sticky folder that anyone may write to (as /tmp), a symlink that
# another user planted is not followed (the rule of the kernel's
# protected_symlinks); one of the folder's owner, or of this user, is.
if [[ $(id -u) -eq 0 ]]; then
  mkdir -m 1777 sticky
  printf 'mine\n' > mine.txt
  ln -s ../mine.txt sticky/planted.scn
  chown -h 65534:65534 sticky/planted.scn
  ln -s ../mine.txt sticky/own.txt
  for opt in --trace --wav --record; do
    outcome 2 "$opt sticky/planted.scn: " \
      '[[ -L sticky/planted.scn ]] && [[ $(cat mine.txt) == mine ]]' \
      --headless short.scn "$opt" sticky/planted.scn
  done
  # A planted link to a folder, on the way to the file, the same.
  ln -s ../there sticky/planted-dir
  chown -h 65534:65534 sticky/planted-dir
  outcome 2 "--trace sticky/planted-dir/t.txt: " '[[ ! -e there/t.txt ]]' \
    --headless short.scn --trace sticky/planted-dir/t.txt
  printf '1s text sticky/planted.scn\n+0 end\n' > via-planted.scn
  outcome 2 "via-planted.scn:1: text sticky/planted.scn: " '[[ $(cat mine.txt) == mine ]]' \
    --headless via-planted.scn
  outcome 0 "" '[[ -L sticky/own.txt ]] && grep -q " cli$" mine.txt' \
    --headless short.scn --trace sticky/own.txt
else
  skipped "a symlink of another user needs root to make"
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
check 2 "nul.scn:1: text: the file name 't.txt\x00.scn'" --headless nul.scn
# A recording made with another machine timing replays, saying so once,
# with who made it; one made by this build, or one from before recordings
# said, replays without a word.
printf '0 set format 2\n0 set made-by porutanga 0.0\n0 set timing 0\n300ms tap ESC\nexit\n' \
  > other-timing.scn
outcome 0 "other-timing.scn:3: recorded by porutanga 0.0 with machine timing 0, this build has" \
  true --headless other-timing.scn
outcome 0 "" true --headless short.scn --record own-timing.scn
outcome 0 "" 'grep -q "^0 set timing " own-timing.scn' --headless own-timing.scn
outcome 0 "" true --headless recorded.scn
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
# A FIFO whose reader goes away: said in one line, the game plays on to its
# end (its last screen printed), status 2; not a silent death by SIGPIPE.
mkfifo gone
for opt in --trace --record; do
  head -c 100 gone > /dev/null &
  outcome 2 "$opt: cannot write gone: Broken pipe" 'wait $! && [[ -s out.txt ]]' \
    --headless keys.scn "$opt" gone
done
# A FIFO that nobody reads yet (for half a second): the run says that it
# waits for a reader, and goes on once one comes.
printf '1s text fifo\n+0 end\n' > to-fifo.scn
for args in "short.scn --trace fifo" "short.scn --record fifo" "to-fifo.scn"; do
  (sleep 2 && timeout 20 cat fifo > fifo.txt) &
  # shellcheck disable=SC2086 # the words of $args are the arguments
  outcome 0 "fifo: waiting for a reader" 'wait $! && [[ -p fifo ]] && [[ -s fifo.txt ]]' \
    --headless $args
done

mkdir -p small
full_disk_rows() {
  local reason=$1
  # A recording that was to replace another, cut by the full disk: the old
  # one stays as it was, and nothing else is left.
  printf '0 end\n' > small/old.scn
  outcome 2 "$reason" '[[ $(cat small/old.scn) == "0 end" ]] && [[ $(ls -A small) == old.scn ]]' \
    --headless keys.scn --record small/old.scn
  rm small/old.scn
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

# Scripts (recordings too) are read up to 64 MB: a larger one, or a device
# that never ends, is refused in one line before the run.
head -c $((64 * 1024 * 1024 + 1)) /dev/zero | tr '\0' '#' > huge.scn
check 2 "huge.scn: cannot read the script: it is larger than 64 MB" --headless huge.scn
if [[ $(id -u) -eq 0 ]] && mknod zero c 1 5 2> /dev/null; then
  check 2 "zero: cannot read the script: it is larger than 64 MB" --headless zero
else
  skipped "a device node of our own needs root"
fi
# A recording stops at that size, saying so at once; what it holds replays.
{
  echo "1s tap RETURN"
  yes $'+1ms press A B C D E F G\n+1ms release A B C D E F G' | head -n 460000
  echo "+1s end"
} > many-taps.scn
outcome 2 "the most a script may be" '[[ $(stat -c %s big-rec.scn) -le $((64 * 1024 * 1024)) ]]' \
  --headless many-taps.scn --record big-rec.scn
outcome 0 "cut short" true --headless big-rec.scn --max-time 30m
# The sound of a run that may last longer than a WAV file holds (about 12
# hours at 48000 samples a second) is refused before the run.
outcome 2 "--wav: a run of up to --max-time 46800s is longer than a WAV file can hold" '[[ ! -e long.wav ]]' \
  --headless ok.scn --max-time 13h --wav long.wav

# Signals during a long run: no temporary file stays behind, the trace
# (complete or absent) is absent, and the recording so far replays up to its
# last event, saying so, instead of running to --max-time. The headless
# runner plays an hour in about half a second, so the run is made twelve
# hours long for the signal at 0.5 s to come first on any machine.
printf '1s tap RETURN\n12h end\n' > long.scn
long=(--headless long.scn --max-time 12h)
for sig in TERM HUP KILL; do
  mkdir -p "sig$sig"
  "$exe" "${long[@]}" --trace "sig$sig/t.txt" --record "sig$sig/r.scn" > /dev/null 2>&1 &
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

# The same with a recording that replaces another: an ending signal puts
# the run so far in its place; after SIGKILL the old one is still there,
# beside at most the one written aside.
for sig in TERM KILL; do
  mkdir -p "swap$sig"
  cp ok.scn "swap$sig/r.scn"
  "$exe" "${long[@]}" --trace "swap$sig/t.txt" --record "swap$sig/r.scn" > /dev/null 2>&1 &
  pid=$!
  sleep 0.5
  kill -s "$sig" "$pid"
  wait "$pid" 2> /dev/null
  if [[ $sig == KILL ]]; then
    if ! cmp -s ok.scn "swapKILL/r.scn" || [[ $(ls -A swapKILL | wc -l) -gt 2 ]]; then
      echo "FAIL: SIGKILL while replacing a recording: $(ls -A swapKILL)"
      failures=$((failures + 1))
    fi
  else
    [[ $(ls -A "swap$sig") == r.scn ]] || {
      echo "FAIL: SIG$sig while replacing a recording left: $(ls -A "swap$sig")"
      failures=$((failures + 1))
    }
    outcome 0 "cut short" true --headless "swap$sig/r.scn" --max-time 1m
  fi
done

# No sound device: one warning line, and the game plays on (status 0).
if "$exe" --help | grep -q -- '--window'; then
  printf '300ms tap ESC\n' > esc.scn
  # (The graphics libraries SDL loads keep allocations until exit: not this
  # program's leaks.)
  prefix="env ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=nosuchdriver"
  check 0 "no sound device" --window --script esc.scn
  # The settings file's lines the window cannot use are said with their
  # bytes escaped, the file's name too, and the game plays on.
  prefix="env ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy"
  # folder | line in the file | phrase
  settings_row() {
    mkdir -p "$1/porutanga"
    printf '%s\n' "$2" > "$1/porutanga/settings"
    XDG_CONFIG_HOME=$work/$1 check 0 "$3" --window --script esc.scn
  }
  settings_row cfg $'scale = \e]2;X\a' "settings:1: scale: '\x1b]2;X\x07'"
  settings_row cfg $'fit = fill\x01junk' "fit: 'fill\x01junk'"
  settings_row cfg $'\xff\xfe' "settings:1: '\xff\xfe'"
  settings_row cfg $'colour\e[31m = red' "unknown setting 'colour\x1b[31m'"
  settings_row $'cfg\e[2J' 'fit = 9' "'$work/cfg\x1b[2J/porutanga/settings':1: fit: '9'"
  # A NUL in a line cuts nothing short.
  printf 'fit = fill\0junk\n' > cfg/porutanga/settings
  XDG_CONFIG_HOME=$work/cfg check 0 "fit: 'fill\x00junk'" --window --script esc.scn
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
