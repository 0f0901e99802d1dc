#!/usr/bin/env bash
# The browser build: the machine, the program, the render module, the
# synthesizer and the browser host compiled to WebAssembly with Debian's
# emscripten, and the page beside them.
#
#   scripts/web.sh [build]       build/web/: index.html, porutanga.js, porutanga.wasm, ...
#   scripts/web.sh serve [PORT]  serve build/web/ on http://127.0.0.1:PORT/ (default 8098)
#
# The folder is static: any web server that serves files will do (the
# page needs http(s), not file://, for the .wasm). Incremental: a ninja
# file under build/web-obj/ knows what depends on what.
set -euo pipefail
cd "$(dirname "$0")/.."


out=build/web
obj=build/web-obj
font_dir=${PORUTANGA_FONT_DIR:-/usr/share/fonts/X11/misc}

# Debian's emscripten runs its JavaScript tools with the system node and
# finds their modules (acorn) there.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

need() {
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "web: $1 not found: $2" >&2
    exit 1
  fi
}

serve() {
  need node "install Debian's nodejs"
  [[ -f $out/index.html ]] || build
  exec node tests/web/serve.mjs --root "$out" --port "${1:-8098}"
}

write_ninja() {
  local cxxflags="-std=c++20 -O2 -fexceptions -Isrc -Wall -Wextra -Wconversion -Werror"
  # clang finds unused constants that the native compiler does not look
  # for, and 64-bit values narrowed to a 32-bit size_t that a 64-bit build
  # cannot see; in code this build does not own they stay warnings.
  local theirs="-Wno-error=unused-const-variable -Wno-error=shorten-64-to-32"
  # Asyncify lets the host's waits give the browser its thread back in
  # the middle of the program's busy loop; its stack must hold the deepest
  # chain of calls from the program down to a wait.
  local ldflags="-O2 -fexceptions -sASYNCIFY -sASYNCIFY_STACK_SIZE=131072"
  ldflags+=" -sMODULARIZE -sEXPORT_ES6 -sEXPORT_NAME=createPorutanga -sENVIRONMENT=web"
  ldflags+=" -sINVOKE_RUN=0 -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=33554432"
  ldflags+=" -sEXPORTED_FUNCTIONS=_porutanga_run"
  ldflags+=" -sEXPORTED_RUNTIME_METHODS=ccall,FS"
  # The C library here has no code page 932: src/host/web/cp932.cpp
  # answers the hosts' "CP932" conversions in front of its iconv.
  ldflags+=" -Wl,--wrap=iconv_open -Wl,--wrap=iconv -Wl,--wrap=iconv_close"

  local narrow wide
  narrow=$(ls "$font_dir"/shnm8x16r.pcf.gz "$font_dir"/shnm8x16r.pcf 2>/dev/null | head -1 || true)
  wide=$(ls "$font_dir"/shnmk16.pcf.gz "$font_dir"/shnmk16.pcf 2>/dev/null | head -1 || true)
  if [[ -z $narrow || -z $wide ]]; then
    echo "web: the Shinonome 16-dot fonts are not in $font_dir: install xfonts-shinonome" >&2
    exit 1
  fi

  local mine=() theirs_sources=()
  mapfile -t mine < <(ls src/web_main.cpp src/host/web/*.cpp)
  mapfile -t theirs_sources < <(
    find src/machine src/text src/graphics src/input src/irq src/sound src/game src/runtime \
      src/host/render src/host/audio src/host/run src/host/common src/host/cli \
      -name '*.cpp' | sort)

  {
    echo "# Written by scripts/web.sh; edits are lost."
    echo "cxxflags = $cxxflags"
    echo "ldflags = $ldflags"
    echo
    echo "rule cxx"
    echo "  command = em++ \$cxxflags \$extra -MD -MF \$out.d -c \$in -o \$out"
    echo "  depfile = \$out.d"
    echo "  deps = gcc"
    echo "  description = em++ \$in"
    echo "rule link"
    echo "  command = em++ \$ldflags \$in -o \$out"
    echo "  description = linking \$out (Asyncify)"
    echo "rule native"
    echo "  command = c++ -std=c++20 -O2 \$nativeflags \$in -o \$out"
    echo "  description = c++ \$in"
    echo "rule bdf"
    echo "  command = pcf2bdf -o \$out \$in"
    echo "rule fontgen"
    echo "  command = \$tool \$in \$out"
    echo "  description = embedding the Shinonome 16-dot fonts"
    echo "rule generate"
    echo "  command = \$tool \$out"
    echo "  description = code page 932 from the native iconv"
    echo "rule copy"
    echo "  command = cp \$in \$out"
    echo
    echo "build $obj/fontgen: native tools/fontgen/fontgen.cpp"
    echo "build $obj/cp932gen: native src/host/web/tools/cp932gen.cpp"
    echo "  nativeflags = -Isrc -Wall -Wextra -Wconversion -Werror"
    echo "build $obj/cp932_tables.cpp: generate | $obj/cp932gen"
    echo "  tool = $obj/cp932gen"
    echo "build $obj/narrow.bdf: bdf $narrow"
    echo "build $obj/wide.bdf: bdf $wide"
    echo "build $obj/font_glyphs.cpp: fontgen $obj/narrow.bdf $obj/wide.bdf | $obj/fontgen"
    echo "  tool = $obj/fontgen"
    local objects=()
    local src o
    for src in "${mine[@]}"; do
      o=$obj/${src%.cpp}.o
      echo "build $o: cxx $src"
      objects+=("$o")
    done
    for src in "${theirs_sources[@]}"; do
      o=$obj/${src%.cpp}.o
      echo "build $o: cxx $src"
      echo "  extra = $theirs"
      objects+=("$o")
    done
    echo "build $obj/cp932_tables.o: cxx $obj/cp932_tables.cpp"
    objects+=("$obj/cp932_tables.o")
    echo "build $obj/font_glyphs.o: cxx $obj/font_glyphs.cpp"
    echo "  extra = $theirs"
    objects+=("$obj/font_glyphs.o")
    echo "build $out/porutanga.js | $out/porutanga.wasm: link ${objects[*]}"
    local page=()
    for src in web/*; do
      echo "build $out/${src#web/}: copy $src"
      page+=("$out/${src#web/}")
    done
    echo "default $out/porutanga.js ${page[*]}"
  } >"$obj/build.ninja.new"
  if ! cmp -s "$obj/build.ninja.new" "$obj/build.ninja" 2>/dev/null; then
    mv "$obj/build.ninja.new" "$obj/build.ninja"
  else
    rm "$obj/build.ninja.new"
  fi
}

build() {
  need em++ "install Debian's emscripten (apt-get install emscripten)"
  need ninja "install Debian's ninja-build"
  need pcf2bdf "install Debian's pcf2bdf"
  need c++ "install Debian's g++"
  mkdir -p "$obj" "$out"
  write_ninja
  ninja -f "$obj/build.ninja" ${JOBS:+-j "$JOBS"}
  echo "web: $out/ is ready (serve it: scripts/web.sh serve, then open http://127.0.0.1:8098/)"
}

case "${1:-build}" in
  build) build ;;
  serve) shift; serve "$@" ;;
  *)
    echo "usage: scripts/web.sh [build | serve [PORT]]" >&2
    exit 2
    ;;
esac
