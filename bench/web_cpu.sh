#!/usr/bin/env bash
# The browser host's cost in headless Chromium: main-thread share while
# playing and idle, a flat-out replay's speed, and the WASM size (see
# bench/web_cpu.mjs and docs/PERFORMANCE.md).
# Usage: bench/web_cpu.sh     (SECONDS_OF_PLAY=30 SECONDS_IDLE=10 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/web.sh build >/dev/null
modules=build/web-node
version=$(node -p "require('./tests/web/package.json').devDependencies['playwright-core']")
installed=$(node -p "try { require('./$modules/node_modules/playwright-core/package.json').version } catch { '' }")
if [[ $installed != "$version" ]]; then
  mkdir -p "$modules"
  npm install --prefix "$modules" --no-save --no-audit --no-fund --loglevel=error \
    "playwright-core@$version" >/dev/null
fi
PORUTANGA_WEB_NODE=$modules exec node bench/web_cpu.mjs
