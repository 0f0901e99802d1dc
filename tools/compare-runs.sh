#!/usr/bin/env bash
# Whether two builds play every scenario and recorded game the same: each
# of tests/scenarios/*.scn and tests/replays/*.scn runs headless with
# --trace on both executables, each run in a fresh folder, and everything
# the runs leave (dumps, the whole trace, stdout, stderr, the exit status)
# must be byte-identical. For a change that is to alter nothing the game
# does, such as a refactor:
#
#   tools/compare-runs.sh OLD/porutanga NEW/porutanga [SOURCE_DIR]
#
# The host's options go before the scenario's own arguments, which may end
# with the program's ("-- -S"). Every run in which the machine starts must
# leave a trace on both sides, or the comparison fails: whether it starts
# is asked of each build by the same run bounded to 1 ns of machine time
# (status 2 there means the run is refused before the machine starts, a
# bad option or a bad script, and leaves no trace).
set -u
if [[ $# -lt 2 ]]; then
  echo "usage: $0 OLD_PORUTANGA NEW_PORUTANGA [SOURCE_DIR]" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
src=$(realpath "${3:-$(dirname "$0")/..}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

runs=0
differ=0
traces=0
missing=0
for scn in "$src"/tests/scenarios/*.scn "$src"/tests/replays/*.scn; do
  name=$(basename "$(dirname "$scn")")-$(basename "$scn" .scn)
  # The host options the scenario's driver line gives it (tests/run-scenario.sh).
  args=$(sed -n 's/^#! args: //p' "$scn" | head -1)
  for side in old new; do
    dir=$work/$side/$name
    mkdir -p "$dir" "$work/probe"
    (cd "$dir" && eval "\"${!side}\" --trace trace --headless \"$scn\" $args" \
      > stdout 2> stderr; echo $? > status)
    if [[ ! -f $dir/trace ]]; then
      (cd "$work/probe" && eval "\"${!side}\" --max-time 1ns --headless \"$scn\" $args" \
        > /dev/null 2>&1)
      if [[ $? -ne 2 ]]; then
        echo "no trace: $name on the $side build, though its machine starts"
        missing=$((missing + 1))
      fi
    fi
    rm -rf "$work/probe"
  done
  runs=$((runs + 1))
  [[ -f $work/old/$name/trace && -f $work/new/$name/trace ]] && traces=$((traces + 1))
  if ! diff -r "$work/old/$name" "$work/new/$name" > "$work/diff"; then
    echo "differs: $name"
    head -5 "$work/diff"
    differ=$((differ + 1))
  fi
done
files=$(find "$work/old" -type f | wc -l)
lines=$(cat "$work"/old/*/trace 2> /dev/null | wc -l)
echo "$runs runs ($traces with a trace on both sides), $files files, $lines trace lines compared: $differ differ"
if [[ $missing -ne 0 ]]; then
  echo "$missing runs left no trace where the machine started"
  exit 1
fi
[[ $differ -eq 0 ]]
