#!/usr/bin/env python3
"""Rounds of four CPU players one after the other in the real game's window, as a person who
only confirms the screens would see them: from the main menu to the set-up and into a round,
then from the winner screen back, again and again. Prints the length of every round, from the
first picture of the round to the winner screen (the screenshots come about 0.2 s apart).

    cpu_rounds.py [--build DIR] [--strength easy|normal|hard] [--rounds N] [--limit SECONDS]

The rounds are on the set-up's first level, with its four players.

Uses the end-to-end harness (private Xvfb, a copy of the game folder, tillo.ini written there
before the start). It is a measurement, not a test: it never fails on the numbers.
"""

import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from harness import (Pictures, Session, confirm, is_play, is_winner,  # noqa: E402
                     settings_bytes, to_main_menu)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--strength", default="normal", choices=["easy", "normal", "hard"])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--limit", type=float, default=300, help="seconds a round may take")
    args = parser.parse_args()
    game_dir = os.path.join(os.path.abspath(args.build), "game")

    def choose(folder):
        with open(os.path.join(folder, "tillo.ini"), "w") as f:
            for p in range(4):
                f.write("player%d=%s\n" % (p + 1, args.strength))

    lengths = []
    with Session("cpu_rounds", game_dir, settings=settings_bytes(language=1, fullscreen=0),
                 prepare=choose) as s:
        pictures = Pictures(s.game_dir)

        def in_round(image):  # the set-up shows the field too, with the figures in a row
            return is_play(image) and pictures.setup_players(image) == 0

        to_main_menu(s)
        for n in range(args.rounds):
            # Main menu or winner screen: confirms until the round shows.
            deadline = time.monotonic() + 30
            while not in_round(s.shot()):
                if time.monotonic() > deadline:
                    raise SystemExit("no round after 30 s of confirms")
                confirm(s)
            start = time.monotonic()
            s.wait_screen(is_winner, args.limit, "the winner screen of round %d" % (n + 1))
            lengths.append(time.monotonic() - start)
            s.log("round %d: %.1f s" % (n + 1, lengths[-1]))
            confirm(s)
    print("four %s CPUs: %s s" % (args.strength, ", ".join("%.1f" % t for t in lengths)))


if __name__ == "__main__":
    main()
