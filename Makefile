# The two commands of the README: `make play` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: play test build deps play-deps clean format fuzz web web-serve bench deb

# The Debian packages: what playing needs, and everything (scripts/deps.sh).
play-deps:
	@bash scripts/deps.sh play

deps:
	@bash scripts/deps.sh test

# The game alone, without the tests, fuzz and soak programs.
build: play-deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS) --target porutanga

play: build
	@./build/release/porutanga $(ARGS)

# Every test twice: a debug build with GCC, then everything built with clang
# under AddressSanitizer and UndefinedBehaviorSanitizer (so clang's warnings
# are checked too). Then the browser's tests, and the build a packager or a
# player without make gets: the game with CMake's own Release flags and
# generator. (`cmake --preset clang` is clang's optimised build, for those
# who want it.)
test: deps
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(JOBS)
	@ctest --preset debug -j $(JOBS)
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)
	@bash tests/web/run.sh
	@cmake --preset plain >/dev/null
	@cmake --build --preset plain -j $(JOBS) --target porutanga

# The Debian package, its tests run and lintian's check passed:
# build/deb/porutanga_*.deb (DEB_BUILD_OPTIONS=nocheck skips the tests).
deb: deps
	@bash scripts/deb.sh build/deb

# The browser build: build/web/ holds index.html, porutanga.js and .wasm.
web: deps
	@bash scripts/web.sh build

web-serve: deps
	@bash scripts/web.sh serve $(PORT)

# The figures of docs/PERFORMANCE.md, measured on this machine (about 12 minutes).
bench: deps
	@cmake --preset release -DPORUTANGA_BENCH=ON >/dev/null
	@cmake --build --preset release -j $(JOBS) --target porutanga porutanga_bench
	@bash bench/all.sh build/release

# Each fuzz target for a bounded time (FUZZ_SECONDS, default 60).
fuzz: deps
	@bash scripts/fuzz.sh

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	@rm -rf build
