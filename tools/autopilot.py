#!/usr/bin/env python3
"""Finds a key timeline that flies the ship a long way, for recorded games.

It plays the first game of a run on the headless runner, one play step at a
time: for each step it tries SPACE held and released, looks a few steps
ahead, and keeps the choice that survives. The fire key is tapped on its own
every few steps (or held all along: --fire-every 0). The result is a scenario script on standard output, to be
played into the window host with --record.

    tools/autopilot.py PORUTANGA STEPS [--fire-every N]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

STEP_MS = 80
RETURN_MS = 500  # RETURN pressed; the first step runs at once


def script(decisions, fire_every, end_ms, dump):
    lines = [f"{RETURN_MS}ms tap RETURN 100ms"]
    if fire_every == 0:
        # Held from the start: the first step fires, and while → stays held
        # the shot's hit zone stays on in every step.
        lines.append(f"{RETURN_MS + 2}ms press RIGHT")
    held = False
    for k, space in enumerate(decisions):
        # Keys change half-way between steps k-1 and k.
        t = RETURN_MS + STEP_MS * k - STEP_MS // 2 + 5
        if k == 0:
            t = RETURN_MS + 1
        if space != held:
            lines.append(f"{t}ms {'press' if space else 'release'} SPACE")
            held = space
        if fire_every and k % fire_every == fire_every - 1:
            lines.append(f"{t + 1}ms tap RIGHT 60ms")
    if dump:
        lines.append(f"{end_ms}ms text {dump}")
    lines.append(f"{end_ms}ms end")
    return "\n".join(lines) + "\n"


def alive(exe, decisions, fire_every, work):
    end_ms = RETURN_MS + STEP_MS * len(decisions) + 20
    path = os.path.join(work, "try.scn")
    with open(path, "w") as f:
        f.write(script(decisions, fire_every, end_ms, "screen.txt"))
    subprocess.run([exe, "--headless", path], cwd=work, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    with open(os.path.join(work, "screen.txt"), encoding="utf-8") as f:
        return "死" not in f.read()


def positions(exe, decisions, fire_every, work):
    """The ship's and the enemy's text rows after the steps so far."""
    end_ms = RETURN_MS + STEP_MS * len(decisions) + 20
    path = os.path.join(work, "where.scn")
    with open(path, "w") as f:
        f.write(script(decisions, fire_every, end_ms, "where.txt"))
    subprocess.run([exe, "--headless", path], cwd=work, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    ship = enemy = None
    with open(os.path.join(work, "where.txt"), encoding="utf-8") as f:
        for row, line in enumerate(f.read().splitlines()):
            if "※" in line:
                ship = row
            if "●" in line:
                enemy = row
    return ship, enemy


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("exe")
    ap.add_argument("steps", type=int)
    ap.add_argument("--fire-every", type=int, default=6,
                    help="tap the fire key every N steps; 0 holds it all the time")
    ap.add_argument("--ahead", type=int, default=4)
    ap.add_argument("--chase", action="store_true",
                    help="when both ways are safe, steer toward the enemy's row")
    ap.add_argument("--seconds", type=float, default=120,
                    help="give up the search then and keep the longest flight found")
    args = ap.parse_args()
    decisions = []
    best = []
    deadline = time.monotonic() + args.seconds
    # For each step, the choices not yet tried there: backing up a few steps
    # gets the ship out of a passage the look-ahead saw too late.
    untried = []
    with tempfile.TemporaryDirectory() as work:
        while len(decisions) < args.steps and time.monotonic() < deadline:
            if len(untried) <= len(decisions):
                last = decisions[-1] if decisions else False
                order = [last, not last]
                if args.chase:
                    ship, enemy = positions(args.exe, decisions, args.fire_every, work)
                    if ship is not None and enemy is not None and ship != enemy:
                        down = enemy > ship  # SPACE held sinks the ship
                        order = [down, not down]
                untried.append(order)
            options = untried[len(decisions)]
            chosen = None
            while options and chosen is None:
                first = options.pop(0)
                for rest in ([first] * args.ahead, [not first] * args.ahead,
                             [first, not first] * args.ahead, [not first, first] * args.ahead):
                    trial = decisions + [first] + rest[: args.ahead - 1]
                    if alive(args.exe, trial, args.fire_every, work):
                        chosen = first
                        break
            if chosen is None:
                untried.pop()
                if not decisions:
                    print("autopilot: no way at all", file=sys.stderr)
                    break
                decisions.pop()
                continue
            decisions.append(chosen)
            if len(decisions) > len(best):
                best = list(decisions)
    decisions = best
    end_ms = RETURN_MS + STEP_MS * len(decisions) + 20
    sys.stdout.write(script(decisions, args.fire_every, end_ms, None))


if __name__ == "__main__":
    main()
