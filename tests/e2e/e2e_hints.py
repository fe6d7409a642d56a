"""The help lines in the window (hints=on): the round set-up names its keys below the level, and
the winner screen says who caught the fallen figure and that F8 replays the round. Without the
option the same places stay empty (the screens as they always were)."""

import os

from harness import (Pictures, Session, check, confirm, field_is_drawn, game_dir_from_argv,
                     is_text_white, run_main, set_up_two_players, settings_bytes, to_main_menu)

SETUP_KEYS = (100, 425, 540, 445)  # the key line below "Level: n / m"
CAUGHT = (10, 425, 390, 478)  # one line per fallen figure, below the winner picture
F8_LINE = (400, 330, 470, 348)  # below "has won!"


def white(image, box):
    return image.fraction(*box, is_text_white)


def play(hints):
    def prepare(folder):
        with open(os.path.join(folder, "tillo.ini"), "w") as f:
            f.write("hints=%s\n" % ("on" if hints else "off"))

    settings = settings_bytes(language=1, fullscreen=0)
    with Session("hints", game_dir_from_argv(), settings=settings, prepare=prepare) as s:
        pictures = Pictures(s.game_dir)
        to_main_menu(s)
        setup = set_up_two_players(s, pictures)
        s.log("set-up key line: %.3f white" % white(setup, SETUP_KEYS))
        check((white(setup, SETUP_KEYS) > 0.02) == hints, "the set-up's key line is %s"
              % ("missing" if hints else "shown without the option"))

        confirm(s)
        s.wait_screen(field_is_drawn, 10, "the round")
        s.press("Control_R")  # player 1 lays a bomb and stays on it
        winner = s.wait_screen(lambda im: white(im, (400, 140, 640, 300)) > 0.05
                               and not field_is_drawn(im), 10, "the winner screen")
        s.log("caught lines: %.3f, F8 line: %.3f white"
              % (white(winner, CAUGHT), white(winner, F8_LINE)))
        check((white(winner, CAUGHT) > 0.005) == hints, "the line of who was caught is %s"
              % ("missing" if hints else "shown without the option"))
        check((white(winner, F8_LINE) > 0.02) == hints, "the F8 line is %s"
              % ("missing" if hints else "shown without the option"))


def test():
    for hints in (True, False):
        play(hints)


if __name__ == "__main__":
    run_main(test)
