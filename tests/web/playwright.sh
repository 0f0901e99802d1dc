# Sourced by the page's tests and benches (from the top of the tree):
# playwright-core, which drives headless Chromium, at the version
# tests/web/package.json pins, in build/web-node (out of the tree).
#
#   playwright_modules [MISSING]   fetches it with npm unless it is there;
#                                  MISSING (a function) is called with what
#                                  is not installed when npm is needed and
#                                  absent (default: an error line, status 1)
#
# The folder is $web_node, for PORUTANGA_WEB_NODE.
web_node=build/web-node

playwright_missing() {
  echo "error: $1 is not installed" >&2
  return 1
}

playwright_modules() {
  local version installed
  version=$(node -p "require('./tests/web/package.json').devDependencies['playwright-core']")
  installed=$(node -p "try { require('./$web_node/node_modules/playwright-core/package.json').version } catch { '' }")
  [[ $installed != "$version" ]] || return 0
  if ! command -v npm >/dev/null 2>&1; then
    "${1:-playwright_missing}" "npm (to fetch playwright-core)"
    return 1
  fi
  mkdir -p "$web_node"
  npm install --prefix "$web_node" --no-save --no-audit --no-fund --loglevel=error \
    "playwright-core@$version" >/dev/null
}
