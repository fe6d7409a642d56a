"""The game's sound output in a busy round, measured: the real game on a private Xvfb with SDL's
disk audio driver, three hard CPUs and player 1 standing still, at the default volumes. Prints
the level (RMS and peak, dBFS) of the menus and of the round, the samples at full scale and the
bursts of them a second (full-scale samples less than 50 ms apart make one burst).

    python3 bench/sound_levels.py build/game [--rounds 3] [--keep sound.raw]
"""

import argparse
import array
import math
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import (Pictures, Session, confirm, is_menu, is_play, is_winner,  # noqa: E402
                     settings_bytes, to_main_menu)

RATE = 44100
FULL = 32767


class DiskAudioSession(Session):
    """The harness's session with the sound written to a file instead of the dummy driver."""

    def launch(self):
        self.raw = os.path.join(self.workdir, "sound.raw")
        self.audio = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": self.raw}
        self.started = time.monotonic()  # the device opens and plays as the game starts
        super().launch()


def levels(samples):
    if not samples:
        return "no sound"
    square = sum(v * v for v in samples) / len(samples)
    peak = max(abs(v) for v in samples)
    db = lambda x: 20 * math.log10(x / FULL) if x > 0 else float("-inf")
    full = [i for i, v in enumerate(samples) if v >= FULL or v <= -FULL - 1]
    bursts, last = 0, None
    for i in full:
        if last is None or i - last > 2 * RATE * 0.05:
            bursts += 1
        last = i
    seconds = len(samples) / 2 / RATE
    return ("%5.1f s  RMS %6.1f dBFS  peak %6.1f dBFS  %6d samples at full scale  %5.2f bursts/s"
            % (seconds, db(math.sqrt(square)), db(peak), len(full), bursts / seconds))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("game_dir")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--keep", help="copy the raw sound (s16le, stereo, 44.1 kHz) here")
    args = parser.parse_args()

    def prepare(folder):
        with open(os.path.join(folder, "tillo.ini"), "w") as f:
            f.write("player2=hard\nplayer3=hard\nplayer4=hard\n")

    spans = {"menu": [], "round": []}
    with DiskAudioSession("sound_levels", args.game_dir, settings=settings_bytes(),
                          prepare=prepare) as s:
        pictures = Pictures(s.game_dir)
        to_main_menu(s)
        menu_from = time.monotonic()
        time.sleep(5)
        spans["menu"].append((menu_from, time.monotonic()))
        for _ in range(args.rounds):
            confirm(s)  # Play
            s.wait_screen(lambda im: pictures.setup_players(im) == 4, 10, "the set-up")
            confirm(s)
            s.wait_screen(is_play, 10, "the round")
            round_from = time.monotonic()
            s.wait_screen(is_winner, 180, "the winner screen")
            spans["round"].append((round_from, time.monotonic()))
            confirm(s)
            s.wait_screen(is_menu, 10, "the main menu")
            s.release_gap()
        s.game.terminate()
        s.wait_exit(10)
        if args.keep:
            shutil.copyfile(s.raw, args.keep)
        raw = array.array("h")
        with open(s.raw, "rb") as f:
            raw.frombytes(f.read())
        # The file holds what the device played from the moment it opened; it runs in step with
        # the clock closely enough to cut out whole spans.
        opened = s.started
        for name, span in spans.items():
            samples = []
            for a, b in span:
                first = int((a - opened + 0.5) * RATE) * 2
                last = int((b - opened - 0.5) * RATE) * 2
                samples.extend(raw[max(first, 0):max(last, 0)])
            print("%-5s %s" % (name, levels(samples)))
        print("all   %s" % levels(raw))


if __name__ == "__main__":
    main()
