#!/usr/bin/env bash
# tests/web/run.sh fails, naming what to install, when a tool the page's
# tests need is missing, so that a green `make test` means the page was
# tested; it leaves them out only when PORUTANGA_SKIP_WEB=1 asks. Each case
# runs it with a PATH holding only bash, dirname and the stand-ins the case
# gives (a node that reports the version asked for and records how it was
# called, a chromium that does nothing), and checks the status, the line it
# printed and, where node was there, that the page's own tests were run the
# way that node needs.
#
#   tests/web/run-refuses.sh SOURCE_DIR
set -u
source=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The node stand-in: FAKE_MAJOR is its version, FAKE_DETECT whether it
# knows --experimental-detect-module (node 20.10 and later do).
cat > "$work/node" <<'EOF'
#!/bin/bash
printf '%s\n' "$*" >> "$FAKE_LOG"
case "$1 $2" in
  "-p process.versions"*) echo "$FAKE_MAJOR" ;;
  "-p process.allowedNodeEnvironmentFlags"*) echo "$FAKE_DETECT" ;;
  "--version "*) echo "v$FAKE_MAJOR.0.0" ;;
esac
exit 0
EOF
printf '#!/bin/bash\nexit 0\n' > "$work/chromium"
chmod +x "$work/node" "$work/chromium"

# name | tools on PATH | node version | knows detect | PORUTANGA_SKIP_WEB | status | line | how node ran the page's tests ('' if it must not have)
cases=(
  "nothing installed|||||1|error: web tests: node is not installed|"
  "nothing installed, skip asked for||||1|0|skipped: web tests: PORUTANGA_SKIP_WEB=1|"
  "a node older than Debian 12's|node|16|false||1|node 18 or later is needed (this is v16.0.0)|"
  "Debian 12's node, no chromium|node|18|false||1|error: web tests: chromium is not installed|--test tests/web/page.test.mjs"
  "a newer node, told not to guess modules|node|20|true||1|error: web tests: chromium is not installed|--no-experimental-detect-module --test tests/web/page.test.mjs"
  "node and chromium, no emscripten|node chromium|18|false||1|error: web tests: emscripten (em++) is not installed|--test tests/web/page.test.mjs"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name tools major detect skip status line ran <<< "$row"
  bin=$(mktemp -d "$work/bin.XXXX")
  ln -s "$(command -v bash)" "$bin/bash"
  ln -s "$(command -v dirname)" "$bin/dirname"
  for tool in $tools; do
    ln -s "$work/$tool" "$bin/$tool"
  done
  log=$(mktemp "$work/node.XXXX")
  got=0
  out=$(env -i PATH="$bin" FAKE_LOG="$log" FAKE_MAJOR="$major" FAKE_DETECT="$detect" \
    ${skip:+PORUTANGA_SKIP_WEB=$skip} "$bin/bash" "$source/tests/web/run.sh" 2>&1) || got=$?
  [[ $got -eq $status ]] || fail "$name: status $got, not $status: $out"
  [[ $out == *"$line"* ]] || fail "$name: no '$line' in: $out"
  if [[ $status -ne 0 && $line == error:* && $out != *"PORUTANGA_SKIP_WEB=1"* ]]; then
    fail "$name: the error does not say how to leave the tests out: $out"
  fi
  if [[ -n $ran ]]; then
    grep -qxF -- "$ran" "$log" || fail "$name: node never ran '$ran'; it ran: $(tr '\n' ';' < "$log")"
  elif grep -q -- '--test' "$log"; then
    fail "$name: tests were run: $(tr '\n' ';' < "$log")"
  fi
done

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "run.sh refuses or skips as asked in every case"
