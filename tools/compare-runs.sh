#!/usr/bin/env bash
# Whether two builds play every scenario and recorded game the same: each
# of tests/scenarios/*.scn and tests/replays/*.scn runs headless with
# --trace on both executables, each run in a fresh folder, and everything
# the runs leave (dumps, the whole trace, stdout, stderr, the exit status)
# must be byte-identical. For a change that is to alter nothing the game
# does, such as a refactor:
#
#   tools/compare-runs.sh OLD/porutanga NEW/porutanga [SOURCE_DIR]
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
for scn in "$src"/tests/scenarios/*.scn "$src"/tests/replays/*.scn; do
  name=$(basename "$(dirname "$scn")")-$(basename "$scn" .scn)
  # The host options the scenario's driver line gives it (tests/run-scenario.sh).
  args=$(sed -n 's/^#! args: //p' "$scn" | head -1)
  for side in old new; do
    dir=$work/$side/$name
    mkdir -p "$dir"
    (cd "$dir" && eval "\"${!side}\" --headless \"$scn\" $args --trace trace" \
      > stdout 2> stderr; echo $? > status)
  done
  runs=$((runs + 1))
  if ! diff -r "$work/old/$name" "$work/new/$name" > "$work/diff"; then
    echo "differs: $name"
    head -5 "$work/diff"
    differ=$((differ + 1))
  fi
done
files=$(find "$work/old" -type f | wc -l)
lines=$(cat "$work"/old/*/trace | wc -l)
echo "$runs runs, $files files, $lines trace lines compared: $differ differ"
[[ $differ -eq 0 ]]
