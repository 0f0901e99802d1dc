#!/usr/bin/env bash
# The browser build: the machine, the program, the render module, the
# synthesizer and the browser host compiled to WebAssembly with Debian's
# emscripten through the project's CMake (preset "web", cmake/web.cmake),
# and the page assembled beside them.
#
#   scripts/web.sh [build]       build/web/: index.html, porutanga.js, porutanga.wasm, ...
#   scripts/web.sh serve [PORT]  serve build/web/ on http://127.0.0.1:PORT/ (default 8098)
#
# The folder is static: any web server that serves files will do (the
# page needs http(s), not file://, for the .wasm). The build itself is in
# build/web-cmake/.
set -euo pipefail
cd "$(dirname "$0")/.."


out=build/web

# Debian's emscripten runs its JavaScript tools with the system node and
# finds their modules (acorn) there.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

need() {
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "web: $1 not found: $2" >&2
    exit 1
  fi
}

# Built first (nothing to do when it is up to date), so that what is served
# is the tree as it is; the server's own first line says the address.
serve() {
  need node "install Debian's nodejs"
  build quiet
  exec node tests/web/serve.mjs --root "$out" --port "${1:-8098}"
}

build() {
  need em++ "install Debian's emscripten (apt-get install emscripten)"
  need ninja "install Debian's ninja-build"
  need emcmake "install Debian's emscripten (apt-get install emscripten)"
  need cmake "install Debian's cmake"
  need pcf2bdf "install Debian's pcf2bdf"
  need c++ "install Debian's g++"
  need node "install Debian's nodejs"
  if [[ ! -f build/web-cmake/build.ninja ]]; then
    emcmake cmake --preset web >/dev/null
  fi
  cmake --build --preset web ${JOBS:+-j "$JOBS"}
  [[ ${1:-} == quiet ]] ||
    echo "web: $out/ is ready (serve it: make web-serve PORT=8098, then open http://127.0.0.1:8098/)"
}

case "${1:-build}" in
  build) build ;;
  serve) shift; serve "$@" ;;
  *)
    echo "usage: scripts/web.sh [build | serve [PORT]]" >&2
    exit 2
    ;;
esac
