#!/usr/bin/env bash
# tools/compare-runs.sh is the proof that a change alters nothing the game
# does; this holds it to what it says: a build against itself agrees and
# compares a trace for every run in which the machine starts (those whose
# arguments end with the program's, "-- -S", included), and a build that
# loses a trace, or plays one step differently, fails the comparison.
#
#   tests/compare-runs-check.sh PORUTANGA
set -u
exe=$(realpath "$1")
src=$(realpath "$(dirname "$0")/..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  sed 's/^/    /' "$work/out"
  failures=$((failures + 1))
}

# A build that drops its --trace option and its file, as one that mistook
# them for the program's arguments would.
cat > "$work/forgetful" <<WRAP
#!/usr/bin/env bash
args=()
while [[ \$# -gt 0 ]]; do
  if [[ \$1 == --trace ]]; then shift 2; continue; fi
  args+=("\$1"); shift
done
exec "$exe" "\${args[@]}"
WRAP
# A build whose DOS program sees one argument more (the game without its
# sound plays the same screens, not the same trace).
cat > "$work/other" <<WRAP
#!/usr/bin/env bash
exec "$exe" "\$@" -- -S
WRAP
chmod +x "$work/forgetful" "$work/other"

# Which runs the machine starts in: every scenario and recording except the
# ones refused before the run (status 2 at once).
started=()
for scn in "$src"/tests/scenarios/*.scn "$src"/tests/replays/*.scn; do
  args=$(sed -n 's/^#! args: //p' "$scn" | head -1)
  (cd "$work" && eval "\"$exe\" --max-time 1ns --headless \"$scn\" $args" > /dev/null 2>&1)
  [[ $? -ne 2 ]] && started+=("$(basename "$scn" .scn)")
done

"$src/tools/compare-runs.sh" "$exe" "$exe" > "$work/out" 2>&1
status=$?
summary=$(tail -1 "$work/out")
if [[ $status -ne 0 ]] || [[ $summary != *"(${#started[@]} with a trace on both sides)"*": 0 differ" ]]; then
  fail "a build against itself -> status $status"
fi
for name in nosound nosound-lower sound-other-args; do
  [[ " ${started[*]} " == *" $name "* ]] || fail "the machine does not start in $name"
done

"$src/tools/compare-runs.sh" "$exe" "$work/forgetful" > "$work/out" 2>&1
status=$?
if [[ $status -eq 0 ]] || [[ $(grep -c '^no trace: .* on the new build' "$work/out") -ne ${#started[@]} ]]; then
  fail "a build that writes no trace -> status $status"
fi

"$src/tools/compare-runs.sh" "$exe" "$work/other" > "$work/out" 2>&1
status=$?
if [[ $status -eq 0 ]] || ! grep -q '^differs: scenarios-title$' "$work/out"; then
  fail "a build that plays differently -> status $status"
fi

echo "compare-runs: $failures failed"
[[ $failures -eq 0 ]]
