#!/usr/bin/env bash
# The browser host's cost in headless Chromium: main-thread share while
# playing and idle, a flat-out replay's speed, and the WASM size (see
# bench/web_cpu.mjs and docs/PERFORMANCE.md).
# Usage: bench/web_cpu.sh     (SECONDS_OF_PLAY=30 SECONDS_IDLE=10 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/web.sh build >/dev/null
source tests/web/playwright.sh
playwright_modules
modules=$web_node
PORUTANGA_WEB_NODE=$modules exec node bench/web_cpu.mjs
