#!/usr/bin/env python3
"""A long run of the real game: four players' keys pressed at random in rounds, for a while
(10 minutes by default), with the resident memory sampled every 10 s. Then the game is ended
with SIGTERM, which closes it like its close command, and its exit status is printed (a
sanitizer build exits 1 when LeakSanitizer reports a leak).

    long_run.py [--build DIR] [--minutes M] [--sample S] [--seed N]

Uses the end-to-end harness (private Xvfb, a copy of the game folder). For a sanitizer build,
set LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp as the tests do. It is a measurement, not a
test: it never fails on the numbers, only prints them.
"""

import argparse
import os
import random
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from harness import (Session, classify, confirm, is_play, select_menu,  # noqa: E402
                     settings_bytes, to_main_menu)

# The four players' default keys by xdotool name: left, right, up, down, bomb.
KEYS = [["j", "l", "i", "k", "Control_R"], ["Left", "Right", "Up", "Down", "Control_L"],
        ["d", "g", "r", "f", "a"], ["z", "n", "v", "u", "b"]]


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def back_to_a_round(s):
    """From whatever screen shows outside a round into a new four-player round."""
    screen = classify(s.shot())
    if screen == "winner":
        confirm(s)
    elif screen == "menu":
        select_menu(s, 0)
        confirm(s)  # Play: the round set-up
        confirm(s)  # start the round
    else:
        confirm(s)  # the round set-up or a picture


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--sample", type=float, default=10, help="seconds between samples")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    game_dir = os.path.join(os.path.abspath(args.build), "game")

    with Session("long_run", game_dir, settings=settings_bytes(language=1, fullscreen=0)) as s:
        to_main_menu(s)
        back_to_a_round(s)
        pid = s.game.pid
        start = time.monotonic()
        next_sample = start
        samples, rounds_seen, was_play = [], 0, True
        while time.monotonic() - start < args.minutes * 60:
            now = time.monotonic()
            if now >= next_sample:
                samples.append((now - start, rss_kib(pid)))
                s.log("%6.0f s  RSS %.1f MB" % (samples[-1][0], samples[-1][1] / 1024))
                next_sample += args.sample
            if not s.alive():
                break
            play = is_play(s.shot())
            if not play:
                rounds_seen += was_play
                back_to_a_round(s)
                was_play = False
                continue
            was_play = True
            # A second of play: each press picks a player and one of its five keys.
            held = []
            burst_end = time.monotonic() + 1.0
            while time.monotonic() < burst_end:
                key = rng.choice(KEYS[rng.randrange(4)])
                s.xdo("keydown", key)
                held.append(key)
                if len(held) > 3 or rng.random() < 0.5:
                    s.xdo("keyup", held.pop(0))
                time.sleep(rng.uniform(0.03, 0.15))
            for key in held:
                s.xdo("keyup", key)

        alive = s.alive()
        if alive:
            s.game.send_signal(signal.SIGTERM)
        status = s.wait_exit(120)
        s.game_log.flush()
        with open(os.path.join(s.workdir, "game.log"), errors="replace") as f:
            report = f.read()

    print("\nseconds  RSS MB")
    for t, kib in samples:
        print("%7.0f  %6.1f" % (t, kib / 1024))
    warm = [kib for t, kib in samples if t >= 60] or [kib for _, kib in samples]
    if warm:
        print("after warm-up (from 60 s): first %.1f MB, last %.1f MB, min %.1f MB, max %.1f MB"
              % (warm[0] / 1024, warm[-1] / 1024, min(warm) / 1024, max(warm) / 1024))
    print("rounds finished: %d" % rounds_seen)
    print("game %s; exit status %s" % ("ended by SIGTERM" if alive else "had already ended",
                                        status))
    if status != 0:
        print("the game's output ends:\n" + report[-6000:])


if __name__ == "__main__":
    main()
