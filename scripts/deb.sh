#!/usr/bin/env bash
# Builds the Debian package and checks it with lintian.
#
#   scripts/deb.sh [OUT_DIR]       (default build/deb)
#
# dpkg-buildpackage writes its results beside the source tree, so the build
# happens in a temporary copy of the tree (as it is, changes not yet
# committed included; builds left out) and the results are moved to
# OUT_DIR. DEB_BUILD_OPTIONS passes through ("nocheck" skips the tests).
# Fails when the build fails or lintian reports an error.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/deb}")

for tool in dpkg-buildpackage dh; do
  if ! command -v "$tool" >/dev/null; then
    echo "error: $tool is missing (scripts/deps.sh installs it)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/porutanga"
mkdir -p "$tree"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
      [[ -e "$file" ]] && printf '%s\0' "$file"
    done | tar --null -T - -cf - | tar -xf - -C "$tree"
else
  tar --exclude=./build --exclude='./obj-*' -cf - . | tar -xf - -C "$tree"
fi

(cd "$tree" && dpkg-buildpackage -us -uc -b)

mkdir -p "$out"
rm -f "$out"/porutanga_* "$out"/porutanga-dbgsym_* "$out"/libretro-porutanga_* \
  "$out"/libretro-porutanga-dbgsym_*
find "$work" -maxdepth 1 -type f -exec mv {} "$out"/ \;
for deb in "$out"/porutanga_*.deb "$out"/libretro-porutanga_*.deb; do
  [[ -e $deb ]] && echo "built $deb"
done
if command -v lintian >/dev/null; then
  lintian --fail-on error "$out"/porutanga_*.changes
else
  echo "lintian is not installed: the package is not checked (scripts/deps.sh installs it)"
fi
