#!/usr/bin/env bash
# The libretro core through the tests' own frontend (frontend.cpp), against
# the headless runner: the same pictures and sound at the same machine
# time, the RetroPad as the keyboard's keys, save states that continue
# exactly, a recording as content that leaves the headless runner's trace,
# and bad input refused with the game unharmed.
#
#   tests/libretro/frontend.sh FRONTEND CORE PORUTANGA SOURCE_DIR PART
#
# PART is one of: picture, pad, states, content, refusals.
set -u
frontend=$(realpath "$1")
core=$(realpath "$2")
porutanga=$(realpath "$3")
source=$(realpath "$4")
part=$5
work=$(mktemp -d)
[[ -n ${KEEP:-} ]] && echo "$work" || trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The machine time at which retrace N begins, as a script writes it.
retrace_time() {
  local ns=$(($1 * 848 * 440 * 1000000000 / 21052600))
  printf '%d.%09ds' $((ns / 1000000000)) $((ns % 1000000000))
}

# Whether the samples of wav $1 are the first ones of wav $2.
sound_prefix() {
  local size
  size=$(($(stat -c %s "$1") - 44))
  [[ $size -gt 0 ]] && cmp -s -n "$size" <(tail -c +45 "$1") <(tail -c +45 "$2")
}

# Each frontend line without its frame number: the picture and the sound.
frames_of() { grep '^frame ' | cut -d' ' -f3-; }

case $part in
picture)
  # Core option | the headless runner's arguments for the same run.
  while IFS='|' read -r option args; do
    name=${option:-default}
    name=${name//[^a-z0-9_]/-}
    options=()
    [[ -n $option ]] && options=(--option "$option")
    script=$name.scn
    : >"$script"
    commands=()
    for n in 1 105 400; do
      echo "$(retrace_time $n) png $name-headless-$n.png" >>"$script"
      commands+=(skip $((n - ${last:-0})) png "$name-core-$n.png")
      last=$n
    done
    unset last
    echo "$(retrace_time 500) end" >>"$script"
    # shellcheck disable=SC2086
    "$porutanga" --headless "$script" --wav "$name-headless.wav" $args >/dev/null
    "$frontend" "$core" "${options[@]}" "${commands[@]}" wav "$name-core.wav" >/dev/null
    for n in 1 105 400; do
      cmp -s "$name-core-$n.png" "$name-headless-$n.png" ||
        fail "$name: the core's frame $n is not the headless picture at $(retrace_time $n)"
    done
    sound_prefix "$name-core.wav" "$name-headless.wav" ||
      fail "$name: the core's sound is not the headless runner's --wav"
    [[ $(stat -c %s "$name-core.wav") -gt $((48000 * 7 * 2)) ]] ||
      fail "$name: less than 7 s of sound for 400 frames"
  done <<'CASES'
|
porutanga_sound=off|-- -S
porutanga_timer_clock=2.4576 MHz|--timer-clock 2.4576
CASES
  # The shape the frontend is told, and the rest of the A/V info.
  while IFS='|' read -r option expected; do
    options=()
    [[ -n $option ]] && options=(--option "$option")
    got=$("$frontend" "$core" "${options[@]}" info | grep '^size')
    [[ $got == "$expected" ]] || fail "info with '$option': '$got', not '$expected'"
  done <<'CASES'
|size 640x400 aspect 1.333333 fps 56.423135 rate 48000.0
porutanga_aspect=1:1|size 640x400 aspect 1.600000 fps 56.423135 rate 48000.0
CASES
  ;;

pad)
  # Into a game with RETURN, then the input under test held at once:
  # each RetroPad button shows exactly what its key on the keyboard shows.
  # "reacts": the game shows something else than with nothing held.
  play() {
    "$frontend" "$core" skip 50 hold key:return skip 6 release key:return ${1:+hold "$1"} \
      run 40 | frames_of
  }
  play "" >nothing
  while read -r pad key reacts; do
    play "$pad" >"$pad"
    play "$key" >"$key"
    [[ -s $pad ]] || fail "$pad: no frames"
    cmp -s "$pad" "$key" || fail "$pad does not do what $key does"
    if [[ $reacts == reacts ]] && cmp -s "$pad" nothing; then
      fail "$pad: the game shows nothing of it"
    fi
  done <<'CASES'
pad:a key:space reacts
pad:down key:space reacts
pad:b key:right reacts
pad:r2 key:right reacts
pad:select key:escape reacts
pad:start key:return -
pad:y key:ralt -
CASES
  ;;

states)
  export PORUTANGA_LIBRETRO_TRACE=$work/trace
  # Into a game, the ship kept in the cave for a while.
  into_game=(skip 50 hold key:return skip 6 release key:return)
  for _ in 1 2 3 4 5 6; do into_game+=(hold pad:a skip 12 release pad:a skip 8); done
  "$frontend" "$core" "${into_game[@]}" run 150 >plain.txt
  cp trace plain.trace
  # Saved, run on, loaded: the same frames and sound again; and the run
  # that saved goes on as it would have without saving.
  "$frontend" "$core" "${into_game[@]}" save state run 150 load state run 150 >same.txt
  sed -n '2,151p' same.txt | frames_of >after-save
  sed -n '153,302p' same.txt | frames_of >after-load
  frames_of <plain.txt >plain
  [[ $(sed -n 1p same.txt) == saved && $(sed -n 152p same.txt) == loaded ]] ||
    fail "the state was not saved and loaded: $(sed -n '1p;152p' same.txt | tr '\n' ' ')"
  cmp -s after-save plain || fail "saving changed the run"
  cmp -s after-load plain || fail "after loading, the frames and sound are not those after saving"
  cmp -s trace plain.trace || fail "the loaded run's trace is not the one that saved it"
  # In a new process, with keys held differently before loading.
  "$frontend" "$core" hold pad:b skip 10 load state release pad:b run 150 >new.txt
  frames_of <new.txt >after-new
  cmp -s after-new plain || fail "a new process loading the state does not go on the same"
  cmp -s trace plain.trace || fail "a new process's trace from the state differs"
  # Saved at once, before the first frame, and loaded later.
  "$frontend" "$core" save first run 20 load first run 20 >first.txt
  [[ $(head -21 first.txt | tail -20 | frames_of) == $(tail -20 first.txt | frames_of) ]] ||
    fail "a state from before the first frame does not start the run again"
  ;;

content)
  # A recording as content replays as the headless runner replays it,
  # trace for trace, and the core asks the frontend to close at its end.
  replay=$source/tests/replays/long-flight.scn
  PORUTANGA_LIBRETRO_TRACE=$work/core.trace "$frontend" "$core" --content "$replay" \
    until-shutdown 2000 >content.txt
  grep -q '^shutdown after' content.txt || fail "the replay did not end: $(cat content.txt)"
  mkdir headless && (cd headless && "$porutanga" --headless "$replay" --trace ../headless.trace \
    >/dev/null)
  [[ -s headless.trace ]] || fail "no headless trace"
  cmp -s core.trace headless.trace || fail "the core's replay leaves another trace"
  # A state saved during a replay goes on replaying; a new process loads
  # it only with the same content.
  "$frontend" "$core" --content "$replay" skip 300 run 100 >replay-plain.txt
  "$frontend" "$core" --content "$replay" skip 300 save replay-state run 100 load replay-state \
    run 100 >replay-state.txt
  frames_of <replay-plain.txt >replay-plain
  sed -n '2,101p' replay-state.txt | frames_of >replay-saved
  sed -n '103,202p' replay-state.txt | frames_of >replay-loaded
  cmp -s replay-saved replay-plain || fail "saving changed the replay"
  cmp -s replay-loaded replay-plain || fail "the replay does not go on the same after loading"
  ;;

refusals)
  "$frontend" "$core" skip 120 save good run 40 >base.txt
  frames_of <base.txt >base
  "$frontend" "$core" --content "$source/tests/replays/short-crash.scn" skip 10 save other-content \
    >/dev/null
  head -c 40 good >truncated
  head -c 0 good >empty
  head -c 262144 /dev/urandom >garbage
  forged=()
  if command -v python3 >/dev/null; then
    forged=(other-version damaged too-long leads-nowhere future-format)
  else
    echo "SKIP: the made-up states need python3 to make them"
  fi
  [[ ${#forged[@]} -eq 0 ]] || python3 - good <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
magic = 16
length = struct.unpack_from("<I", data, magic + 4)[0]
def fnv(b):
    h = 0xcbf29ce484222325
    for x in b:
        h = ((h ^ x) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h
body = magic + 16
# Another build: its version in the state, the checksum made right.
other = bytearray(data)
version_length = other[body]
other[body + 1:body + 1 + version_length] = b"9" * version_length
struct.pack_into("<Q", other, magic + 8, fnv(other[body:body + length]))
open("other-version", "wb").write(other)
# One bit changed: the checksum no longer fits.
damaged = bytearray(data)
damaged[body + length - 1] ^= 0x01
open("damaged", "wb").write(damaged)
def leb128(n):
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        out.append(b | (0x80 if n else 0))
        if not n:
            return out
def sealed(name, state):
    """Writes `state` with its length and checksum made right, padded."""
    state = bytearray(state)
    struct.pack_into("<I", state, magic + 4, len(state) - body)
    struct.pack_into("<Q", state, magic + 8, fnv(state[body:]))
    open(name, "wb").write(state + bytes(len(data) - len(state)))
# Claims more frames than a state may (a made-up state that would keep
# the frontend waiting for hours).
build_length = data[body]
at = body + 1 + build_length + 1  # after the version and the (zero) option count
assert data[body + 1 + build_length] == 0
end = at
while data[end] & 0x80:
    end += 1
sealed("too-long", data[:at] + leb128(10 * 3600 * 60) + data[end + 1:body + length])
# Leading nowhere: ESC on the title screen ends the program half a second
# in, long before the frame the state claims.
keys_at = body + length - 1  # the key count, the last byte: none were held
assert data[keys_at] == 0
sealed("leads-nowhere", data[:keys_at] + leb128(2) + leb128(500_000_000) + bytes([0x80]) +
       leb128(100_000_000) + bytes([0x00]))
# A format this build does not know.
future = bytearray(data)
struct.pack_into("<I", future, magic, 2)
open("future-format", "wb").write(future)
PY
  for state in truncated empty garbage "${forged[@]}" other-content; do
    "$frontend" "$core" skip 120 load "$state" run 40 >"$state.txt" 2>"$state.err"
    [[ $(head -1 "$state.txt") == "load refused" ]] || fail "$state: not refused"
    tail -n +2 "$state.txt" | frames_of | cmp -s - base || fail "$state: the game was harmed"
    [[ -s $state.err ]] || fail "$state: refused without a word"
    if [[ $state == too-long ]]; then
      grep -q 'claims 2160000 frames' "$state.err" || fail "too-long: $(cat "$state.err")"
    fi
  done
  # Content that is not a scenario.
  printf 'this is no scenario\n' >bad.scn
  cp "$source/README.md" readme.scn
  yes '# a comment, over and over' | head -c $((65 * 1024 * 1024)) >huge.scn
  for content in bad.scn readme.scn huge.scn; do
    out=$("$frontend" "$core" --content "$content" run 1 2>err)
    [[ $out == "load-game refused" ]] || fail "$content: loaded as content"
    grep -q 'not a recording or scenario' err || fail "$content: no reason given: $(cat err)"
  done
  ;;

*)
  echo "unknown part $part" >&2
  exit 2
  ;;
esac

if [[ $failures -gt 0 ]]; then
  echo "libretro $part: $failures failed"
  exit 1
fi
echo "libretro $part: ok"
