"""The settings dialog: language switch to German, a new key set for player 3, full screen off.
The new keys work in the main menu at once (and the old ones no longer do), Exit quits the game
normally, and pluven.dat then holds exactly these choices with the other players' defaults."""

import os
import struct
import time

from harness import (DEFAULT_KEYS, FULLSCREEN_BOX, LANGUAGE_COMBO, START_BUTTON, Session, check,
                     classify, confirm, game_dir_from_argv, is_menu, is_settings_dialog,
                     menu_selection, player_button, run_main)

NEW_KEYS = [("q", 81), ("w", 87), ("e", 69), ("t", 84), ("y", 89)]  # left right up down bomb
GERMAN_ITEM = (300, 185)  # first entry of the opened language list, just below the combo
AWAY = (630, 470)  # a point over nothing, so no control is drawn hovered


def dark(p):
    return max(p) < 100


def caption_right_edge(image):
    """Rightmost text pixel of the group box caption ("Settings" / "Einstellungen")."""
    xs = [x for x in range(140, 340) for y in range(89, 106) if dark(image.px(x, y))]
    return max(xs) if xs else None


def list_open(image):
    """The opened language list: a white box just below the combo (grey dialog when closed)."""
    return image.fraction(252, 172, 396, 195, lambda p: min(p) >= 250) > 0.7


def capture_prompt_shown(image):
    """The "Key for ..." line between the player buttons and the check box."""
    return image.count(160, 284, 480, 302, dark) > 30


def fullscreen_ticked(image):
    x, y = FULLSCREEN_BOX
    return image.count(x - 7, y - 7, x + 8, y + 8, lambda p: p[2] > 180 and p[0] < 120) > 10


def still(s):
    s.xdo("mousemove", "--window", s.window, *AWAY)
    time.sleep(0.2)
    return s.shot()


def test():
    with Session("settings", game_dir_from_argv(), settings=None, lang="C") as s:
        english = s.wait_screen(is_settings_dialog, 20, "the settings dialog")
        english = still(s)
        english_edge = caption_right_edge(english)
        check(english_edge is not None, "group box caption not found")

        s.click(*LANGUAGE_COMBO)
        s.wait_screen(list_open, 5, "the language list")
        s.click(*GERMAN_ITEM)

        def german_caption():
            image = still(s)
            return image if (caption_right_edge(image) or 0) > english_edge + 20 else None

        german = s.poll(german_caption, 5, "the German caption")
        s.log("caption edge %d -> %d" % (english_edge, caption_right_edge(german)))
        check(not capture_prompt_shown(german), "key prompt shown before a player was chosen")

        s.click(*player_button(2))
        s.poll(lambda: capture_prompt_shown(still(s)), 5, "the key prompt for player 3")
        for name, _ in NEW_KEYS:
            check(capture_prompt_shown(s.shot()), "key prompt gone before key %s" % name)
            s.key(name)
            time.sleep(0.15)
        s.poll(lambda: not capture_prompt_shown(still(s)), 5, "the key prompt to close")

        check(fullscreen_ticked(still(s)), "full screen not checked by default")
        s.click(*FULLSCREEN_BOX)
        s.poll(lambda: not fullscreen_ticked(still(s)), 5, "full screen unchecked")

        s.click(*START_BUTTON)
        deadline = time.monotonic() + 20
        while not is_menu(s.shot()):
            check(time.monotonic() < deadline, "no main menu after Start")
            if classify(s.last_shot) in ("logo", "title"):
                confirm(s, "y")  # player 3's new bomb key skips
            time.sleep(0.1)

        # Player 3's old down key (F) does nothing now; the new one (T) moves the selection.
        s.press("f")
        time.sleep(0.5)
        check(menu_selection(s.shot()) == 0, "the replaced key F still moves the menu")
        for _ in range(3):
            s.press("t")
            s.release_gap(0.2)
        s.poll(lambda: menu_selection(s.shot()) == 3, 5, "Exit selected with player 3's T")
        confirm(s, "y")
        code = s.wait_exit(15)
        check(code == 0, "game ended with exit code %s" % code)

        with open(os.path.join(s.game_dir, "pluven.dat"), "rb") as f:
            data = f.read()
        check(len(data) == 42, "pluven.dat has %d bytes, not 42" % len(data))
        check(data[0] == 0, "language byte is %d, not 0 (German)" % data[0])
        check(data[1] == 0, "full screen byte is %d, not 0" % data[1])
        expected = [list(k) for k in DEFAULT_KEYS]
        expected[2] = [code for _, code in NEW_KEYS]
        for p in range(4):
            keys = list(struct.unpack_from("<5H", data, 2 + 10 * p))
            check(keys == expected[p], "player %d keys are %s, expected %s"
                  % (p + 1, keys, expected[p]))


if __name__ == "__main__":
    run_main(test)
