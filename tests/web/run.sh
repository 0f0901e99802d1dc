#!/usr/bin/env bash
# The browser host's tests, for `make test`:
#   tests/web/page.test.mjs  the page's own pieces, in node
#   tests/web/serve.test.mjs the development server, hostile requests and load
#   tests/web/e2e.test.mjs   the page in headless Chromium (playwright-core)
# Whatever this machine cannot run is skipped with a line saying why; the
# rest must pass.
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! command -v node >/dev/null 2>&1; then
  echo "skipped: web tests: node is not installed"
  exit 0
fi

node --test tests/web/page.test.mjs tests/web/serve.test.mjs

chromium=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
if [[ -z $chromium ]]; then
  echo "skipped: web end-to-end test: chromium is not installed (apt-get install chromium)"
  exit 0
fi
if ! command -v em++ >/dev/null 2>&1; then
  echo "skipped: web end-to-end test: emscripten is not installed (apt-get install emscripten)"
  exit 0
fi

# The pinned playwright-core wants node 20 or later (Debian 12's own is 18).
node_major=$(node -p 'process.versions.node.split(".")[0]')
if (( node_major < 20 )); then
  echo "skipped: web end-to-end test: playwright-core needs node 20 or later (this is $(node --version))"
  exit 0
fi

bash scripts/web.sh build >/dev/null

# playwright-core drives the browser; it lives under build/, out of the tree.
modules=build/web-node
version=$(node -p "require('./tests/web/package.json').devDependencies['playwright-core']")
installed=$(node -p "try { require('./$modules/node_modules/playwright-core/package.json').version } catch { '' }")
if [[ $installed != "$version" ]]; then
  if ! command -v npm >/dev/null 2>&1; then
    echo "skipped: web end-to-end test: npm is not installed to fetch playwright-core"
    exit 0
  fi
  mkdir -p "$modules"
  npm install --prefix "$modules" --no-save --no-audit --no-fund --loglevel=error \
    "playwright-core@$version" >/dev/null
fi

CHROMIUM=$chromium PORUTANGA_WEB_NODE=$modules node --test tests/web/e2e.test.mjs
