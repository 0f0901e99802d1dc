#!/usr/bin/env bash
# `make fuzz`: builds the fuzz targets with clang, libFuzzer, ASan and UBSan
# in build/fuzz and runs each one for FUZZ_SECONDS (default 60) from its
# corpus in tests/fuzz/corpus/<target>/. Inputs that reach new code are
# merged into that corpus; a crash leaves its input in
# build/fuzz/artifacts/<target>/ and makes the script fail.
#
#   FUZZ_SECONDS=300 bash scripts/fuzz.sh            every target, 5 minutes
#   FUZZ_TARGETS="console scenario" bash scripts/fuzz.sh
#   FUZZ_JOBS=4 bash scripts/fuzz.sh                  4 processes a target (-fork)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
jobs="${FUZZ_JOBS:-1}"
build=build/fuzz
corpora=tests/fuzz/corpus

cxx="${FUZZ_CXX:-}"
if [ -z "$cxx" ]; then
  for c in clang++ clang++-14; do
    if command -v "$c" >/dev/null 2>&1; then cxx="$c"; break; fi
  done
fi
if [ -z "$cxx" ]; then
  echo "error: no clang++ (Debian: clang and libclang-rt-14-dev)" >&2
  exit 1
fi

# libFuzzer and the sanitizer runtimes come in a package of their own.
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' \
  >"$probe/probe.cpp"
if ! "$cxx" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  echo "error: $cxx cannot link -fsanitize=fuzzer,address,undefined" \
    "(Debian: libclang-rt-14-dev)" >&2
  exit 1
fi

flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all"
flags="$flags -fsanitize=fuzzer-no-link"
# Warnings stay warnings here: clang finds some that gcc, the compiler of
# the ordinary build, does not, and they must not keep the fuzzers from
# running.
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="" \
  -DPORUTANGA_FUZZ=ON -DPORUTANGA_TESTS=OFF -DPORUTANGA_WERROR=OFF >/dev/null

# The targets this tree has (cmake/fuzz.cmake leaves out those whose code
# is missing).
available=()
for src in tests/fuzz/*_fuzz.cpp; do
  name="$(basename "$src" _fuzz.cpp)"
  if ninja -C "$build" -t targets all 2>/dev/null | grep -q "^fuzz_${name}:"; then
    available+=("$name")
  fi
done
read -r -a targets <<<"${FUZZ_TARGETS:-${available[*]}}"
if [ ${#targets[@]} -eq 0 ]; then
  echo "error: no fuzz targets to run" >&2
  exit 1
fi

cmake --build "$build" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=()
for name in "${targets[@]}"; do
  corpus="$corpora/$name"
  work="$build/work/$name"
  artifacts="$build/artifacts/$name"
  mkdir -p "$corpus" "$work" "$artifacts"
  echo "== fuzz_$name: ${seconds}s"
  status=0
  parallel=()
  if [ "$jobs" -gt 1 ]; then parallel=(-fork="$jobs"); fi
  # New inputs go to the work directory; the corpus is only read here.
  "$build/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    "${parallel[@]}" -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$work" "$corpus" \
    >"$build/$name.log" 2>&1 || status=$?
  # The last progress line and whatever went wrong.
  grep -E '^#[0-9]+' "$build/$name.log" | tail -n 1 || true
  grep -E 'check failed|ERROR|SUMMARY|Test unit written|stat::|INFO: exiting' \
    "$build/$name.log" | tail -n 20 || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz_$name FAILED (status $status): log $build/$name.log, input in $artifacts/" >&2
    failed+=("$name")
  fi
  # The tracked corpus keeps only inputs that reach code it does not reach
  # yet (edges, not hit counts), so that it stays small; the work directory
  # keeps the rest for the next run here.
  "$build/fuzz_$name" -merge=1 -use_counters=0 -artifact_prefix="$artifacts/" "$corpus" "$work" \
    >>"$build/$name.log" 2>&1 || true
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found problems in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing: ${targets[*]}: nothing found"
