"""CPU players in the window. A person opens the round set-up, makes players 2, 3 and 4 easy,
normal and hard CPUs with F2, F3 and F4 (labels appear by their figures and tillo.ini keeps
the choice), starts a round and watches the CPU figures walk while player 1 stands still; Escape
ends it. Then player 1 and the others are made easy CPUs too, and the four play a round on
level 1 to the winner screen with nobody touching a key."""

import os
import time

from harness import (Pictures, Session, cell_origin, check, confirm, game_dir_from_argv,
                     is_menu, is_play, is_winner, run_main, settings_bytes, to_main_menu)

START_CELLS = [(1, 1), (38, 1), (1, 26), (38, 26)]
LABEL_INK = (255, 220, 0)


def label_ink(image, player):
    """Yellow label pixels by the set-up figure of player (0..3): under players 1 and 3, over
    players 2 and 4."""
    x = 256 + 32 * player + 8
    y = 243 if player % 2 == 0 else 210
    return image.count(x - 16, y, x + 16, y + 15,
                       lambda p: all(abs(u - v) <= 40 for u, v in zip(p, LABEL_INK)))


def read_ini(s):
    """The players' choices in tillo.ini (the file also keeps other options)."""
    with open(os.path.join(s.game_dir, "tillo.ini")) as f:
        pairs = dict(line.strip().split("=", 1) for line in f if "=" in line)
    return {k: v for k, v in pairs.items() if k.startswith("player")}


def open_setup(s, pictures):
    confirm(s)  # Play
    return s.wait_screen(lambda im: pictures.setup_players(im) == 4, 10, "the set-up, 4 players")


def test():
    with Session("bots", game_dir_from_argv(), settings=settings_bytes(language=1)) as s:
        pictures = Pictures(s.game_dir)
        to_main_menu(s)
        before = open_setup(s, pictures)
        for p in range(4):
            check(label_ink(before, p) > 5, "no label under player %d's figure" % (p + 1))
        s.key("F2", "F3", "F3", "F4", "F4", "F4")
        time.sleep(0.3)
        chosen = s.shot()
        s.save_shot(chosen, "setup-cpus")
        check(label_ink(chosen, 0) > 5, "player 1's label went away")
        for p in range(1, 4):
            check(label_ink(chosen, p) != label_ink(before, p),
                  "player %d's label did not change with its F key" % (p + 1))
        ini = read_ini(s)
        check(ini == {"player1": "person", "player2": "easy", "player3": "normal",
                      "player4": "hard"}, "tillo.ini holds %r" % ini)

        confirm(s)
        start = s.wait_screen(is_play, 10, "the round")
        time.sleep(3)
        later = s.shot()
        s.save_shot(later, "round-cpus")
        check(is_play(later), "the round ended within 3 s")
        check(pictures.figure(later, 0, *cell_origin(*START_CELLS[0])),
              "player 1, a person who pressed nothing, left its start cell")
        moved = [p for p in range(1, 4)
                 if not pictures.figure(later, p, *cell_origin(*START_CELLS[p]))]
        s.log("CPU players that left their start cells: %s" % [p + 1 for p in moved])
        check(moved, "no CPU player walked in 3 s")
        s.key("Escape")
        s.wait_screen(is_menu, 10, "the main menu after Escape")
        # The Enter that started the round still holds the confirm latch until a sample sees
        # no key down; only then does the next Enter count.
        s.release_gap()

        # Everyone easy: player 1 once, player 3 three times round, player 4 twice round.
        open_setup(s, pictures)
        s.key("F1", "F3", "F3", "F3", "F4", "F4")
        time.sleep(0.3)
        ini = read_ini(s)
        check(set(ini.values()) == {"easy"}, "tillo.ini holds %r" % ini)
        confirm(s)
        s.wait_screen(is_play, 10, "the round of four CPUs")
        began = time.monotonic()
        # Easy CPUs play slow: in the arena, 600 rounds of four of them on level 1 lasted 55 s
        # on average and up to 129 s, so the wait covers the long ones with room to spare.
        winner = s.wait_screen(is_winner, 240, "the winner screen of the four CPUs' round")
        s.log("the four CPUs' round lasted about %.0f s" % (time.monotonic() - began))
        s.save_shot(winner, "winner-cpus")


if __name__ == "__main__":
    run_main(test)
