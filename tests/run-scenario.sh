#!/usr/bin/env bash
# Replays one scenario headless and compares what it leaves against the
# expectations kept beside it.
#
#   tests/run-scenario.sh PORUTANGA tests/scenarios/NAME.scn
#
# The run happens in a fresh temporary directory that is its current
# directory, so the script's dump paths are plain file names. Besides the
# dumps, the run leaves "stdout" (the final text screen the executable
# prints) and "status" (its exit status); every file the run leaves must
# match tests/scenarios/NAME/FILE, and every expected file must be left.
#
# Lines of the script beginning with "#!" tell the driver more (the script
# itself reads them as comments):
#   #! args: ARGS       host options and program arguments for this run,
#                       split as the shell splits words
#   #! twice            run it twice with --trace and require both runs to
#                       leave identical files and identical traces
#   #! trace: REGEX     run it with --trace and keep, as the file "trace",
#                       the trace lines that match the extended REGEX, their
#                       times removed and runs of equal lines counted
#                       (uniq -c), so that what the program did is checked
#                       without pinning every microsecond
#
# UPDATE=1 writes the run's files as the new expectations instead; read
# them against what the game should show before committing them.
set -u

if [[ $# -ne 2 ]]; then
  echo "usage: $0 PORUTANGA SCENARIO.scn" >&2
  exit 2
fi
porutanga=$(realpath "$1")
scenario=$(realpath "$2")
stem=$(basename "$scenario" .scn)
expected="$(dirname "$scenario")/$stem"

args=()
twice=0
filter=
while IFS= read -r line; do
  case "$line" in
    '#! args:'*) eval "args+=(${line#'#! args:'})" ;;
    '#! twice'*) twice=1 ;;
    '#! trace:'*) filter=${line#'#! trace:'} filter=${filter# } ;;
  esac
done <"$scenario"
traced=$twice
[[ -n $filter ]] && traced=1

work=$(mktemp -d "${TMPDIR:-/tmp}/scenario-$stem.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One run in directory $1; --trace only when asked for.
run() {
  local dir=$1 trace=$2
  mkdir -p "$dir"
  local extra=()
  [[ $trace -eq 1 ]] && extra=(--trace trace.txt)
  (cd "$dir" && "$porutanga" --headless "$scenario" "${extra[@]}" "${args[@]}" \
    >stdout 2>"$work/stderr-$(basename "$dir")")
  echo $? >"$dir/status"
}

run "$work/run" "$traced"
if [[ $twice -eq 1 ]]; then
  run "$work/again" 1
  if ! diff -r "$work/run" "$work/again" >"$work/determinism.diff"; then
    echo "FAIL $stem: two runs of the same scenario differ" >&2
    head -20 "$work/determinism.diff" >&2
    exit 1
  fi
fi
if [[ -n $filter ]]; then
  if [[ -f $work/run/trace.txt ]]; then
    { grep -E -- "$filter" "$work/run/trace.txt" || true; } | cut -d' ' -f2- | uniq -c \
      >"$work/run/trace"
  else
    echo "(the run wrote no trace)" >"$work/run/trace"
  fi
fi
rm -f "$work/run/trace.txt"

if [[ ${UPDATE:-0} == 1 ]]; then
  rm -rf "$expected"
  mkdir -p "$expected"
  cp "$work/run/"* "$expected/"
  echo "updated $expected"
  exit 0
fi

if [[ ! -d $expected ]]; then
  echo "FAIL $stem: no expectations in $expected (UPDATE=1 writes them)" >&2
  cat "$work/stderr-run" >&2
  exit 1
fi

failed=0
for file in "$expected"/* "$work/run"/*; do
  name=$(basename "$file")
  [[ -e $expected/$name && -e $work/run/$name ]] || {
    if [[ -e $expected/$name ]]; then
      echo "FAIL $stem: the run left no $name" >&2
    else
      echo "FAIL $stem: the run left $name, which is not expected" >&2
    fi
    failed=1
    continue
  }
  if [[ $file == "$expected/$name" ]] && ! diff -u "$expected/$name" "$work/run/$name" >&2; then
    echo "FAIL $stem: $name differs (above: expected, then the run's)" >&2
    failed=1
  fi
done

if [[ $failed -ne 0 ]]; then
  echo "--- standard error of the run:" >&2
  cat "$work/stderr-run" >&2
  exit 1
fi
echo "ok $stem"
