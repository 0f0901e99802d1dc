#!/usr/bin/env bash
# The README's two commands on a bare Debian 12, as a new player meets
# them: debootstrap makes a minimal bookworm root (no make, no compiler, no
# node), the working tree is copied in (the files git knows and the new ones
# it does not ignore, changes not yet committed included; no build/), and
# inside it, as root, with /proc, /dev and /sys bound in and with neither a
# display nor a terminal, the README's commands run one after the other:
#
#   bash scripts/deps.sh play && make play   builds the game; with nowhere to
#                                            show it, it says what to do and
#                                            exits with status 2
#   make test                                every test, the page's in
#                                            Debian's own Chromium and node
#
# Each step's wall time and result are printed, and a summary at the end.
# Run it by hand (it is no part of `make test`): it needs root, debootstrap
# (apt-get install debootstrap), the Debian mirror (MIRROR=URL for another
# than debootstrap's own), the npm registry, and about 6 GB in DIR.
#
#   tools/fresh-debian.sh [--keep] [--play-only] [DIR]
#
# DIR (default: a new folder under /var/tmp) must not exist yet; the logs
# stay in DIR/logs. --keep leaves the root in DIR/root afterwards
# (unmounted); otherwise it is removed. --play-only stops after make play.
# JOBS passes through to make. The machine's own network set-up is copied
# in, as a new machine of the same place would have it: /etc/resolv.conf
# and the local certificate authorities of /usr/local/share/ca-certificates
# (which Debian's ca-certificates adds to the system's list when the
# commands install it).
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

usage() {
  echo "usage: $0 [--keep] [--play-only] [DIR]" >&2
  exit 2
}
keep=0
play_only=0
dir=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --keep) keep=1 ;;
    --play-only) play_only=1 ;;
    -h | --help)
      sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
      exit 0
      ;;
    -*) usage ;;
    *)
      [[ -z $dir ]] || usage
      dir=$1
      ;;
  esac
  shift
done

# The commands, exactly as the README gives them.
play_command='bash scripts/deps.sh play && make play'
test_command='make test'
for command in "$play_command" "$test_command"; do
  if ! grep -qF "    $command " README.md; then
    echo "error: the README no longer gives the command: $command" >&2
    exit 1
  fi
done

if [[ $(id -u) -ne 0 ]]; then
  echo "error: debootstrap and chroot need root" >&2
  exit 1
fi
if ! command -v debootstrap >/dev/null; then
  echo "error: debootstrap is missing (apt-get install debootstrap)" >&2
  exit 1
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "error: $source_dir is not a git work tree (the files to copy are git's)" >&2
  exit 1
fi

if [[ -z $dir ]]; then
  dir=$(mktemp -d /var/tmp/porutanga-fresh.XXXXXX)
  rmdir "$dir"
fi
if [[ -e $dir ]]; then
  echo "error: $dir exists already" >&2
  exit 1
fi
mkdir -p "$dir/logs"
dir=$(realpath "$dir")
root=$dir/root
logs=$dir/logs

# What is mounted inside the root, so that it is unmounted before anything
# there is removed: a removal through a bound /dev or /sys would reach the
# machine's own.
mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -lR "${mounted[i]}" || true
  done
  mounted=()
}
cleanup() {
  unmount_all
  if ((keep)); then
    echo "the root is kept in $root"
    return
  fi
  if grep -qF " $root/" /proc/mounts; then
    echo "error: something is still mounted under $root; it is left there" >&2
    return
  fi
  rm -rf "$root"
  echo "the logs are in $logs"
}
trap cleanup EXIT

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", b - a }'; }

summary=()
# step NAME EXPECTED_STATUS LOG COMMAND...: runs COMMAND, prints its time
# and whether it ended with the status expected of it.
step() {
  local name=$1 expected=$2 log=$3
  shift 3
  echo "== $name"
  local start status=0
  start=$(now)
  "$@" >"$log" 2>&1 || status=$?
  local took
  took=$(seconds "$start" "$(now)")
  local result=ok
  [[ $status -eq $expected ]] || result=FAILED
  local line
  line=$(printf '%-42s %5s s  status %d  %s' "$name" "$took" "$status" "$result")
  echo "$line"
  summary+=("$line")
  if [[ $result != ok ]]; then
    echo "-- the last lines of $log:"
    tail -n 40 "$log"
  fi
  [[ $result == ok ]]
}

# What was copied in: the commit, and whether the tree had changes of its own.
tree="$(git rev-parse --short HEAD)$(git diff --quiet HEAD || echo ', with changes not committed')"
finish() {
  echo
  echo "== summary ($tree)"
  printf '%s\n' "${summary[@]}"
}

failed=0
step "debootstrap --variant=minbase" 0 "$logs/debootstrap.log" \
  debootstrap --variant=minbase bookworm "$root" ${MIRROR:+"$MIRROR"} || {
  finish
  exit 1
}

# The tree as it is now.
mkdir -p "$root/root/porutanga"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do
    [[ -e $file && $file != build/* ]] && printf '%s\0' "$file"
  done | tar --null -T - -cf - | tar -xf - -C "$root/root/porutanga"

cp /etc/resolv.conf "$root/etc/resolv.conf"
if compgen -G '/usr/local/share/ca-certificates/*' >/dev/null; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi

# Bound in as slaves, so that unmounting them here never unmounts the
# machine's own submounts (/dev/pts, /sys/fs/cgroup, ...).
mount -t proc proc "$root/proc"
mounted+=("$root/proc")
for fs in dev sys; do
  mount --rbind "/$fs" "$root/$fs"
  mount --make-rslave "$root/$fs"
  mounted+=("$root/$fs")
done

# A login's environment, without this machine's display, terminal or tools.
inside() {
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    ${JOBS:+JOBS="$JOBS"} /bin/bash -c "cd /root/porutanga && $1" </dev/null
}

if step "$play_command" 2 "$logs/play.log" inside "$play_command"; then
  # Status 2 is also make's own failure: the game itself must have said it.
  if ! grep -q '^porutanga: no display for a window and no terminal' "$logs/play.log"; then
    echo "FAILED: make play ended with 2, but not with the game's own message:"
    tail -n 20 "$logs/play.log"
    failed=1
  fi
else
  failed=1
fi
if ((!play_only)); then
  step "$test_command" 0 "$logs/test.log" inside "$test_command" || failed=1
  if grep -q '^skipped: web' "$logs/test.log"; then
    echo "FAILED: make test skipped the page's tests:"
    grep '^skipped: web' "$logs/test.log"
    failed=1
  fi
fi
unmount_all
finish
exit $failed
