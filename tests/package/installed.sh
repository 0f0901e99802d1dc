#!/usr/bin/env bash
# Installs a build into a temporary root, as a package would, and checks the
# installed files the way desktops and packagers read them.
#
#   tests/package/installed.sh BUILD_DIR SOURCE_DIR
#
# The menu entry must pass desktop-file-validate and the AppStream
# description appstreamcli (offline: the screenshots' addresses are not
# fetched), both without a warning; the icons must be PNGs of their sizes;
# the manual page must format without a warning and name every option of
# --help; the documents must be the source tree's, the recorded games too but
# for the tests' checkpoints.
# Skipped (status 77) when one of the validators is not installed.
set -u

if [[ $# -ne 2 ]]; then
  echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2
  exit 2
fi
build=$(realpath "$1")
source=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/../shell/need.sh"
skip_without desktop-file-validate appstreamcli man

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! DESTDIR="$root" cmake --install "$build" --prefix /usr >"$root.log" 2>&1; then
  cat "$root.log"
  rm -f "$root.log"
  echo "FAIL: cmake --install"
  exit 1
fi
rm -f "$root.log"
usr="$root/usr"
game=$(find "$usr" -type f -name porutanga -perm -u+x | head -n 1)
[[ -n "$game" ]] || fail "no executable installed"

desktop="$usr/share/applications/porutanga.desktop"
if [[ ! -f "$desktop" ]]; then
  fail "no desktop entry"
else
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
  [[ -z "$out" ]] || fail "desktop-file-validate warns: $out"
  grep -qx 'Categories=Game;ArcadeGame;' "$desktop" || fail "desktop entry's categories"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  exec_name=$(sed -n 's/^Exec=//p' "$desktop")
  [[ -n "$game" && "$exec_name" == "$(basename "$game")" ]] ||
    fail "the entry starts '$exec_name', the installed game is '$game'"
fi

metainfo=$(find "$usr/share/metainfo" -name '*.metainfo.xml' 2>/dev/null)
if [[ $(echo "$metainfo" | grep -c .) -ne 1 ]]; then
  fail "not exactly one AppStream file: $metainfo"
else
  out=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) ||
    fail "appstreamcli validate: $out"
  echo "$out" | grep -E '^(E|W):' && fail "appstreamcli validate warns"
  grep -q '<launchable type="desktop-id">porutanga.desktop</launchable>' "$metainfo" ||
    fail "the AppStream file does not launch porutanga.desktop"
  version=$("$game" --version | head -n 1 | cut -d' ' -f2)
  grep -q "<release version=\"$version\"" "$metainfo" ||
    fail "the AppStream file has no release $version"
  for shot in title game; do
    grep -q "/docs/$shot.png</image>" "$metainfo" || fail "no screenshot docs/$shot.png"
  done
fi

# PNG: the signature, then IHDR's width and height as 32-bit big-endian.
png_size() {
  local bytes
  bytes=$(od -An -tu1 -j16 -N8 "$1" | tr -s ' ')
  read -r w3 w2 w1 w0 h3 h2 h1 h0 <<<"$bytes"
  echo "$(((w3 << 24) | (w2 << 16) | (w1 << 8) | w0))x$(((h3 << 24) | (h2 << 16) | (h1 << 8) | h0))"
}
for size in 16 32 48 64 128 256; do
  file="$usr/share/icons/hicolor/${size}x${size}/apps/${icon:-porutanga}.png"
  if [[ ! -f "$file" ]]; then
    fail "no ${size}x${size} icon"
  elif [[ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]]; then
    fail "the ${size}x${size} icon is not a PNG"
  elif [[ "$(png_size "$file")" != "${size}x${size}" ]]; then
    fail "the ${size}x${size} icon is $(png_size "$file")"
  fi
done

page="$usr/share/man/man6/porutanga.6"
if [[ ! -f "$page" ]]; then
  fail "no manual page in section 6"
elif [[ -n "$game" ]]; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "the manual page formats with warnings: $warnings"
  # Plain text, bold and underline overstrikes removed if man keeps them.
  text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | sed "s/.\x08//g")
  while read -r option; do
    grep -qF -- "$option" <<<"$text" || fail "the manual page lacks $option"
  done < <("$game" --help | grep -oE '^  --[a-z-]+')
  # Every word of --help, in its order, and nothing left out.
  help_words=$("$game" --help | tr -s ' \n' '\n\n' | grep -v '^$')
  # (a line may end after a word's own hyphen: joined again)
  page_words=$(sed -n '/^DESCRIPTION/,$p' <<<"$text" | sed '1d;$d' |
    sed -e ':a' -e '/[[:alnum:]]-$/{N; s/-\n[[:space:]]*/-/; ta' -e '}' |
    tr -s ' \n' '\n\n' | grep -v '^$')
  usage_words=$("$game" --help | head -n 1 | tr -s ' ' '\n' | grep -vc '^$')
  help_body=$(tail -n +"$((usage_words + 1))" <<<"$help_words")
  if [[ "$help_body" != "$page_words" ]]; then
    fail "the manual page's words differ from --help's:"
    diff <(echo "$help_body") <(echo "$page_words") | head -n 10
  fi
  grep -q '^\.TH PORUTANGA 6 ' "$page" || fail "the manual page's title is not PORUTANGA(6)"
fi

doc="$usr/share/doc/porutanga"
# The recorded games, each line of the recording as it is, without the
# checkpoints the tests add: replayed where a player stands, one plays the
# same game to the same end and writes no file there.
here=$(mktemp -d)
for scn in "$source"/tests/replays/*.scn; do
  name=$(basename "$scn")
  shipped="$doc/replays/$name"
  dumps='^(exit|[0-9+][^ ]*)[[:space:]]+(text|attrs|cells|png)[[:space:]]'
  if ! cmp -s <(grep -v '^#' "$scn" | grep -Ev "$dumps") <(grep -v '^#' "$shipped"); then
    fail "replay $name not installed as recorded"
    continue
  fi
  played=$(cd "$here" && "$game" --headless "$shipped" 2>&1; echo "status $?")
  checked=$(mktemp -d)
  expected=$(cd "$checked" && "$game" --headless "$scn" 2>&1; echo "status $?")
  rm -rf "$checked"
  [[ $played == "$expected" ]] || fail "replay $name does not end as the recording does"
  [[ -z $(ls -A "$here") ]] && continue
  fail "replaying $name wrote $(ls -A "$here" | head -3)"
  rm -rf "${here:?}"/*
done
rm -rf "$here"
for file in README.md docs/NOT-BUGS.md docs/title.png docs/game.png; do
  cmp -s "$source/$file" "$doc/$file" || fail "$file not installed"
done

[[ $failures -eq 0 ]] || exit 1
echo "installed files: all checks passed"
