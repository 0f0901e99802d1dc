#!/usr/bin/env bash
# Installs the Debian packages of one set, only those that are missing.
# Works as root or through sudo, on a bare Debian 12 too (bash and apt are
# all it needs).
#
#   scripts/deps.sh play   what building and playing the game needs (make play)
#   scripts/deps.sh test   that and what the tests, the Debian package, the
#                          browser build and the benches need (make test,
#                          make deb, make web, make bench, make fuzz)
#   scripts/deps.sh --list SET   prints the set's packages, one a line
set -euo pipefail

# The game: the compiler and build tools, the two libraries it loads
# (their headers decide whether it has a window and pictures), and the
# fonts that are built into it.
play=(
  make g++ cmake ninja-build pkgconf
  libsdl2-dev libpng-dev
  xfonts-shinonome pcf2bdf
)

# Everything else the tests run. The live clients they drive are on the
# last line (xvfb-run needs xauth, which xvfb only recommends).
test=(
  "${play[@]}"
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  build-essential debhelper dpkg-dev lintian desktop-file-utils appstream man-db
  emscripten chromium
  python3
  retroarch-dev
  tmux xvfb xauth openbox x11-utils xdotool retroarch
)

list=0
if [[ ${1:-} == --list ]]; then
  list=1
  shift
fi
set_name=${1:-}
case $set_name in
  play) packages=("${play[@]}") ;;
  test) packages=("${test[@]}") ;;
  *)
    echo "usage: $0 [--list] play|test" >&2
    exit 2
    ;;
esac
if ((list)); then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Node and npm may come from elsewhere than Debian (a node that brings its
# own npm conflicts with Debian's npm package): only what is not there at
# all is installed. The page's tests run on Debian 12's own node (18).
if [[ $set_name == test ]]; then
  if ! command -v node >/dev/null 2>&1; then
    missing+=(nodejs)
  fi
  if ! command -v npm >/dev/null 2>&1; then
    missing+=(npm)
  fi
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
  else
    echo "error: need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
