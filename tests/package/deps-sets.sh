#!/usr/bin/env bash
# The two package sets of scripts/deps.sh against the build dependencies
# that debian/control declares: what the package needs to build the game
# is in the play set (make play builds the same game), what it needs only
# for its tests (<!nocheck>) or for the libretro core's package
# (<!pkg.porutanga.nolibretro>) is in the test set, debhelper for the
# packaging, and the test set holds the whole play set.
#
#   tests/package/deps-sets.sh SOURCE_DIR
set -u
source=$(realpath "$1")
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

mapfile -t play < <(bash "$source/scripts/deps.sh" --list play)
mapfile -t tests < <(bash "$source/scripts/deps.sh" --list test)
[[ ${#play[@]} -gt 0 ]] || fail "the play set is empty"
in_set() {
  local want=$1
  shift
  local p
  for p in "$@"; do
    [[ $p == "$want" ]] && return 0
  done
  return 1
}

# Build-Depends: one entry a line, " name [(version)] [<profile>],".
mapfile -t entries < <(sed -n '/^Build-Depends:/,/^[^ ]/{/^ /p}' "$source/debian/control" |
  sed 's/^ *//; s/,$//')
[[ ${#entries[@]} -gt 0 ]] || fail "no Build-Depends read from debian/control"
for entry in "${entries[@]}"; do
  name=${entry%% *}
  case $entry in
    debhelper-compat*)
      in_set debhelper "${tests[@]}" || fail "debhelper (for $entry) is not in the test set"
      ;;
    *'<!nocheck>'*)
      in_set "$name" "${tests[@]}" || fail "$name, which the package's tests need, is not in the test set"
      ;;
    *'<!pkg.porutanga.nolibretro>'*)
      in_set "$name" "${tests[@]}" || fail "$name, which the libretro core needs, is not in the test set"
      ;;
    *)
      in_set "$name" "${play[@]}" || fail "$name, which building the game needs, is not in the play set"
      ;;
  esac
done
for p in "${play[@]}"; do
  in_set "$p" "${tests[@]}" || fail "$p is in the play set but not in the test set"
done
# dpkg-buildpackage refuses to start without it.
in_set build-essential "${tests[@]}" || fail "build-essential is not in the test set"

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "the sets cover debian/control's ${#entries[@]} build dependencies"
