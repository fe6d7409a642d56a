"""The game options' window over the settings: its button opens it, a list and a slider change
options, OK closes it, and the start button writes them into tillo.ini among the user's own
lines."""

import os

from harness import (START_BUTTON, Session, check, classify, game_dir_from_argv,
                     is_settings_dialog, run_main, settings_bytes)

OPTIONS_BUTTON = (443, 63)
MATCH_LIST = (393, 89)
MATCH_ITEM_3 = (320, 138)
MUSIC_SLIDER_LEFT = (318, 305)
OK_BUTTON = (449, 413)
USER_LINES = "# my own notes\nplayer2=hard\n"


def options_open(image):
    """The options' window: its grey title bar across the top of the group."""
    return image.fraction(150, 51, 480, 65, lambda p: 195 <= p[0] <= 215 and p[0] == p[2]) > 0.6


def test():
    def prepare(folder):
        with open(os.path.join(folder, "tillo.ini"), "w") as f:
            f.write(USER_LINES)

    with Session("game_options", game_dir_from_argv(), settings=settings_bytes(),
                 prepare=prepare) as s:
        s.wait_screen(is_settings_dialog, 20, "the settings dialog")
        s.click(*OPTIONS_BUTTON)
        s.wait_screen(options_open, 5, "the options' window")
        s.click(*MATCH_LIST)
        s.click(*MATCH_ITEM_3)
        s.click(*MUSIC_SLIDER_LEFT)
        s.click(*OK_BUTTON)
        s.wait_screen(lambda im: not options_open(im), 5, "OK to close the options")
        s.click(*START_BUTTON)
        s.wait_screen(lambda im: classify(im) == "logo", 10, "the start button to start")
        with open(os.path.join(s.game_dir, "tillo.ini")) as f:
            lines = f.read().splitlines()
        check(lines[:2] == USER_LINES.splitlines(), "the user's lines moved: %r" % lines)
        values = dict(l.split("=", 1) for l in lines[2:])
        check(values.get("match") == "3", "match not 3: %r" % values)
        check(int(values.get("music", "100")) < 20, "music not turned down: %r" % values)
        check("timelimit" not in values, "an untouched option was written: %r" % values)


if __name__ == "__main__":
    run_main(test)
