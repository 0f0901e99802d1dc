#!/usr/bin/env bash
# Builds the Debian package into a temporary folder (scripts/deb.sh, lintian
# included, the package's own tests left to this suite), unpacks it with
# dpkg-deb -x (it is never installed) and checks what a player would get:
# the unpacked game replays a recorded game to its recorded dumps, knows
# the package's version, and comes with its menu entry, icons, manual page
# and copyright.
#
#   tests/package/deb.sh SOURCE_DIR
#
# Skipped (status 77) when dpkg-buildpackage or debhelper is missing.
set -u

if [[ $# -ne 1 ]]; then
  echo "usage: $0 SOURCE_DIR" >&2
  exit 2
fi
source=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/../shell/need.sh"
skip_without dpkg-buildpackage dh dpkg-deb

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Four compilers at the lowest priority (ctest counts them as this test's
# processors): the suite's tests that play against the real clock keep
# theirs.
jobs=$(($(nproc) < 4 ? $(nproc) : 4))
if ! DEB_BUILD_OPTIONS="nocheck noddebs parallel=$jobs" \
  nice -n 19 "$source/scripts/deb.sh" "$work/out" >"$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log"
  echo "FAIL: the package did not build, or lintian reported errors"
  exit 1
fi
grep -E '^[EW]: ' "$work/build.log"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

debs=("$work"/out/porutanga_*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || {
  echo "FAIL: not one porutanga_*.deb: ${debs[*]}"
  exit 1
}
root="$work/root"
dpkg-deb -x "${debs[0]}" "$root"
game="$root/usr/games/porutanga"
[[ -x "$game" ]] || {
  echo "FAIL: no /usr/games/porutanga in the package"
  exit 1
}

if ! "$source/tests/run-scenario.sh" "$game" "$source/tests/replays/long-flight.scn"; then
  fail "the packaged game does not replay long-flight.scn to its recorded dumps"
fi

# The libraries the game opens itself, which the linker never sees.
depends=$(dpkg-deb -f "${debs[0]}" Depends)
for library in libsdl2-2.0-0 libpng16-16; do
  grep -qE "(^|, )$library( |,|$)" <<< "$depends" ||
    fail "the package does not depend on $library: $depends"
done

package_version=$(dpkg-deb -f "${debs[0]}" Version)
game_version=$("$game" --version | head -n 1 | cut -d' ' -f2)
[[ "${package_version%%-*}" == "$game_version" ]] ||
  fail "the package is version $package_version, the game says $game_version"

for file in usr/share/applications/porutanga.desktop usr/share/man/man6/porutanga.6.gz \
  usr/share/doc/porutanga/copyright usr/share/icons/hicolor/256x256/apps/porutanga.png \
  usr/share/icons/hicolor/16x16/apps/porutanga.png; do
  [[ -s "$root/$file" ]] || fail "the package has no /$file"
done
ls "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null 2>&1 || fail "no AppStream file"
grep -q '^License: MIT' "$root/usr/share/doc/porutanga/copyright" ||
  fail "the copyright file does not name the MIT licence"
grep -qi 'shinonome' "$root/usr/share/doc/porutanga/copyright" ||
  fail "the copyright file does not name the Shinonome fonts"

# The libretro core, in its own package, where Debian's RetroArch looks for
# cores and their descriptions (/etc/retroarch.cfg: libretro_directory,
# libretro_info_path).
cores=("$work"/out/libretro-porutanga_*.deb)
if [[ ${#cores[@]} -eq 1 && -f "${cores[0]}" ]]; then
  core_root="$work/core"
  dpkg-deb -x "${cores[0]}" "$core_root"
  triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
  core="$core_root/usr/lib/$triplet/libretro/porutanga_libretro.so"
  [[ -s $core ]] || fail "the core is not in /usr/lib/$triplet/libretro"
  [[ -s $core_root/usr/share/libretro/info/porutanga_libretro.info ]] ||
    fail "the core's .info is not in /usr/share/libretro/info"
  grep -q "^display_version = \"$game_version\"" \
    "$core_root/usr/share/libretro/info/porutanga_libretro.info" ||
    fail "the core's .info does not say version $game_version"
  exports=$(nm -D --defined-only "$core" | awk '{print $3}' | grep -v '^retro_' || true)
  [[ -z $exports ]] || fail "the core exports more than the libretro API: $exports"
  [[ -z $(dpkg-deb -c "${cores[0]}" | grep -v -E '/usr/lib/|/usr/share/libretro/|/usr/share/doc/|\./$|\./usr/$|\./usr/share/$') ]] ||
    fail "the core's package holds more than the core"
else
  fail "not one libretro-porutanga_*.deb: ${cores[*]}"
fi

[[ $failures -eq 0 ]] || exit 1
echo "package: all checks passed"
