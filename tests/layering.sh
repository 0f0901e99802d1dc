#!/usr/bin/env bash
# The layers keep to their seams (docs/ARCHITECTURE.md): every quoted
# include of every source file in src/ must be one that the table below
# allows its folder. A wrong arrow prints one line naming the file, the
# line and the include, and fails.
#
#   tests/layering.sh SRC_DIR [BUILD_DIR]
#
# With BUILD_DIR (a configured build with compile_commands.json) it also
# compiles two probes with the program's own include flags: seam 1 and the
# program's headers must be found, the rest of the machine must not be.
set -u
src=$(realpath "$1")
build=${2:-}

# Folder (below src/, or a file there) and what its files may include: a
# folder allows every header below it, a file only itself. The longest
# matching folder decides. The machine's devices and memory see its units
# and its screen (below both it and the hosts), never seam 2 itself.
read -r -d '' table <<'TABLE'
runtime         runtime machine/services.hpp
text            text runtime machine/services.hpp
graphics        graphics runtime machine/services.hpp
input           input runtime machine/services.hpp
irq             irq runtime machine/services.hpp
sound           sound runtime machine/services.hpp
game            game text graphics input irq sound runtime machine/services.hpp
machine         machine
machine/devices machine/devices machine/units.hpp machine/screen.hpp machine/memory.hpp machine/services.hpp
machine/memory.hpp machine/units.hpp machine/screen.hpp machine/services.hpp
machine/units.hpp
machine/screen.hpp machine/units.hpp
host/common     host/common machine/host.hpp machine/screen.hpp machine/units.hpp
host/cli        host/cli host/common machine/host.hpp machine/screen.hpp machine/units.hpp
host/render     host/render host/common machine/host.hpp machine/screen.hpp machine/units.hpp
host/sdl        host/sdl
host/audio      host/audio host/common machine/host.hpp machine/screen.hpp machine/units.hpp
host/run        host/run host/cli host/common host/render host/audio machine/host.hpp machine/screen.hpp machine/units.hpp
host/headless   host/headless host/run host/cli host/common host/render host/audio machine/host.hpp machine/screen.hpp machine/units.hpp
host/terminal   host/terminal host/run host/cli host/common host/render host/audio machine/host.hpp machine/screen.hpp machine/units.hpp
host/window     host/window host/run host/cli host/common host/render host/audio machine/host.hpp machine/screen.hpp machine/units.hpp
host/web        host/web host/run host/cli host/common host/render host/audio machine/host.hpp machine/screen.hpp machine/units.hpp
host/libretro   host/libretro host/run host/cli host/common host/render host/audio machine/host.hpp machine/screen.hpp machine/units.hpp
main.cpp        game/game.hpp host/cli host/common host/run host/headless host/terminal host/window
web_main.cpp    game/game.hpp host/web
libretro_core.cpp game/game.hpp host/libretro/api.hpp
TABLE

declare -A allowed
while read -r from to; do
  [[ -n $from ]] && allowed[$from]=$to
done <<< "$table"

# The table's row for a file's path below src/.
row_of() {
  local path=$1
  while :; do
    if [[ -n ${allowed[$path]+set} ]]; then
      echo "$path"
      return
    fi
    [[ $path == */* ]] || return
    path=${path%/*}
  done
}

failures=0
files=0
includes=0
while IFS= read -r -d '' file; do
  rel=${file#"$src"/}
  files=$((files + 1))
  row=$(row_of "$rel")
  if [[ -z $row ]]; then
    echo "layering: src/$rel: its folder has no row in tests/layering.sh"
    failures=$((failures + 1))
    continue
  fi
  while IFS=: read -r line include; do
    includes=$((includes + 1))
    ok=0
    if [[ $include != *..* ]]; then
      for to in ${allowed[$row]}; do
        if [[ $include == "$to" || $include == "$to"/* ]]; then
          ok=1
          break
        fi
      done
    fi
    if [[ $ok -eq 0 ]]; then
      echo "layering: src/$rel:$line: $row may not include \"$include\""
      failures=$((failures + 1))
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
           sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/')
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print0 | sort -z)

if [[ -n $build ]]; then
  # The compile command of one of the program's files, as the build runs it.
  command=$(grep -m1 '"command": .*porutanga_program\.dir/' "$build/compile_commands.json" |
            sed 's/^[[:space:]]*"command": "\(.*\)",\{0,1\}$/\1/')
  if [[ -z $command ]]; then
    echo "layering: no compile command of the program in $build/compile_commands.json"
    failures=$((failures + 1))
  else
    read -r -a words <<< "$command"
    cxx=${words[0]}
    flags=()
    for w in "${words[@]:1}"; do
      [[ $w == -I* || $w == -std=* ]] && flags+=("$w")
    done
    probe() { printf '#include "%s"\n' "$@" | "$cxx" "${flags[@]}" -fsyntax-only -x c++ - 2>&1; }
    if ! out=$(probe machine/services.hpp game/game.hpp runtime/dos.hpp); then
      echo "layering: the program's include flags do not find its own headers and seam 1:"
      echo "$out" | head -3
      failures=$((failures + 1))
    fi
    for header in machine/machine.hpp machine/host.hpp machine/units.hpp host/run/outcome.hpp; do
      if probe "$header" > /dev/null; then
        echo "layering: the program's include flags find \"$header\": it must see seam 1 only"
        failures=$((failures + 1))
      fi
    done
  fi
fi

echo "layering: $files files, $includes includes checked: $failures wrong"
[[ $failures -eq 0 ]]
