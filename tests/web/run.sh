#!/usr/bin/env bash
# The browser host's tests, for `make test`:
#   tests/web/page.test.mjs  the page's own pieces, in node
#   tests/web/serve.test.mjs the development server, hostile requests and load
#   tests/web/e2e.test.mjs   the page in headless Chromium (playwright-core)
# Both must run and pass: a tool that is missing fails the run, so that a
# green `make test` means the page was tested. PORUTANGA_SKIP_WEB=1 leaves
# them out, with a line saying so, for those who ask for it.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [[ ${PORUTANGA_SKIP_WEB:-} == 1 ]]; then
  echo "skipped: web tests: PORUTANGA_SKIP_WEB=1"
  exit 0
fi

missing() {
  echo "error: web tests: $1 is not installed (bash scripts/deps.sh test installs it;" \
    "PORUTANGA_SKIP_WEB=1 leaves these tests out)" >&2
  exit 1
}

command -v node >/dev/null 2>&1 || missing node

# The oldest node the page's tests and the pinned playwright-core support:
# Debian 12's own.
node_major=$(node -p 'process.versions.node.split(".")[0]')
if ((node_major < 18)); then
  echo "error: web tests: node 18 or later is needed (this is $(node --version))" >&2
  exit 1
fi

# Debian 12's node takes a .js file for a module only where a package.json
# says so; later ones guess from the syntax unless told not to, which
# would hide a missing one here.
node=(node)
if [[ $(node -p "process.allowedNodeEnvironmentFlags.has('--experimental-detect-module')") == true ]]; then
  node+=(--no-experimental-detect-module)
fi

"${node[@]}" --test tests/web/page.test.mjs
"${node[@]}" --test tests/web/serve.test.mjs

chromium=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[[ -n $chromium ]] || missing chromium
command -v em++ >/dev/null 2>&1 || missing "emscripten (em++)"

bash scripts/web.sh build >/dev/null

# playwright-core drives the browser; it lives under build/, out of the tree.
source tests/web/playwright.sh
playwright_modules missing
modules=$web_node

CHROMIUM=$chromium PORUTANGA_WEB_NODE=$modules "${node[@]}" --test tests/web/e2e.test.mjs
