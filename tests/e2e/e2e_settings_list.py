"""The open language list of the settings window and the click that follows it. Escape closes
the list, and a click on any control works whether the list was left open or closed with
Escape. The list used to ignore Escape and swallow the next click (the start button then did
nothing)."""

import time

from harness import (FULLSCREEN_BOX, LANGUAGE_COMBO, START_BUTTON, Session, check, classify,
                     game_dir_from_argv, is_settings_dialog, player_button, run_main,
                     settings_bytes)


def list_open(image):
    """The opened language list: a white box just below the combo."""
    return image.fraction(252, 172, 396, 195, lambda p: min(p) >= 250) > 0.7


def capture_prompt_shown(image):
    return image.count(160, 284, 480, 302, lambda p: max(p) < 100) > 30


def fullscreen_ticked(image):
    x, y = FULLSCREEN_BOX
    return image.count(x - 7, y - 7, x + 8, y + 8, lambda p: p[2] > 180 and p[0] < 120) > 10


# (Escape before the click, the control clicked, where it is, what shows that it worked)
CASES = [
    (True, "start button", START_BUTTON, lambda im: classify(im) == "logo"),
    (True, "player 1's button", player_button(0), capture_prompt_shown),
    (True, "full-screen check box", FULLSCREEN_BOX, fullscreen_ticked),
    (False, "full-screen check box", FULLSCREEN_BOX, fullscreen_ticked),
]


def test():
    game_dir = game_dir_from_argv()
    for escape, name, point, worked in CASES:
        with Session("settings_list", game_dir, settings=settings_bytes(fullscreen=0)) as s:
            what = "%s after %s" % (name, "Escape" if escape else "leaving the list open")
            s.wait_screen(is_settings_dialog, 20, "the settings dialog")
            s.click(*LANGUAGE_COMBO)
            s.wait_screen(list_open, 5, "the language list")
            if escape:
                s.key("Escape")
                s.wait_screen(lambda im: not list_open(im), 3, "Escape to close the list")
            s.click(*point)
            s.wait_screen(worked, 3, "a click on the %s" % what)


if __name__ == "__main__":
    run_main(test)
