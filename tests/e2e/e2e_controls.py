"""The key set-up's aids, the window and the editor's aids in the real window: every player's keys
shown, a shared key marked in red with a line naming it, left and right Ctrl captured as such,
the capture naming the player and cancelled with the keys as they were; the game window resized
with a click that paints the cell under the pointer; F11 to full screen and back, kept in
pluven.dat; with editor aids the start cells marked and a warning before an unfair level is
saved."""

import os
import struct
import subprocess
import time

from harness import (DEFAULT_KEYS, START_BUTTON, Session, check, confirm, game_dir_from_argv,
                     is_menu, is_settings_dialog, parse_ppm, player_button, run_main,
                     select_menu, settings_bytes, to_main_menu)

J = ord("J")


def is_red(p):
    return p[0] > 150 and p[1] < 90 and p[2] < 90


def red_in(image, x0, y0, x1, y1):
    return image.count(x0, y0, x1, y1, is_red)


def window_shot(s):
    """The window at whatever size it has now."""
    r = subprocess.run(["import", "-window", s.window, "-depth", "8", "ppm:-"], env=s.env,
                       capture_output=True)
    check(r.returncode == 0, "import failed")
    return parse_ppm(r.stdout)


def geometry(s):
    out = s.xdo("getwindowgeometry", "--shell", s.window)
    values = dict(line.split("=") for line in out.split() if "=" in line)
    return int(values["WIDTH"]), int(values["HEIGHT"])


def saved_keys(path):
    with open(path, "rb") as f:
        data = f.read()
    return data[1], [list(struct.unpack_from("<5H", data, 2 + 10 * p)) for p in range(4)]


def key_setup():
    keys = [list(k) for k in DEFAULT_KEYS]
    keys[1][0] = J  # player 2's left is player 1's left
    with Session("controls_setup", game_dir_from_argv(),
                 settings=settings_bytes(keys=keys)) as s:
        image = s.wait_screen(is_settings_dialog, 20, "the settings dialog")
        check(red_in(image, 0, 0, 640, 40) > 20, "no red line naming the shared key at the top")
        check(red_in(image, 0, 90, 136, 400) > 5, "the shared key is not red beside player 1 and 2")
        check(red_in(image, 514, 90, 640, 400) == 0, "players 3 and 4 show red keys")
        s.save_shot(image, "clash")
        # Player 2 gets a key of its own: the marks go.
        s.click(*player_button(1))
        time.sleep(0.3)
        capture = window_shot(s)
        s.save_shot(capture, "capturing")
        s.key("q", "Right", "Up", "Down")
        s.press("Control_L")
        image = s.wait_screen(lambda im: red_in(im, 0, 0, 640, 40) == 0, 5, "the clash line gone")
        s.save_shot(image, "no_clash")
        # Player 1's keys again, right Ctrl to bomb as the defaults have it: the capture used to
        # take the plain Ctrl, which clashed with player 2's left Ctrl.
        s.click(*player_button(0))
        s.key("j", "l", "i", "k")
        s.press("Control_R")
        time.sleep(0.5)
        image = s.shot()
        check(red_in(image, 0, 0, 640, 40) == 0, "a clash after re-entering player 1's keys")
        # A capture cancelled after two keys leaves player 3's keys as they were.
        s.click(*player_button(2))
        s.key("x")
        s.key("y")
        time.sleep(0.3)
        s.click(324 + 141, 368)  # Cancel, right of the start button
        time.sleep(0.3)
        s.click(*START_BUTTON)
        time.sleep(1.0)
        _, got = saved_keys(os.path.join(s.game_dir, "pluven.dat"))
        check(got[0] == DEFAULT_KEYS[0], "player 1's keys %s" % got[0])
        check(got[1] == [ord("Q"), 39, 38, 40, 162], "player 2's keys %s" % got[1])
        check(got[2] == DEFAULT_KEYS[2], "player 3's keys after a cancelled capture: %s" % got[2])


def window_and_editor():
    def prepare(folder):
        with open(os.path.join(folder, "tillo.ini"), "w") as f:
            f.write("editoraids=on\nscale=integer\n")
    with Session("controls_window", game_dir_from_argv(), settings=settings_bytes(),
                 prepare=prepare, screen="1920x1080x24") as s:
        to_main_menu(s)
        select_menu(s, 1)
        confirm(s)
        time.sleep(1.0)
        # Twice the size, and a little more: integer scaling keeps 2x with black bars.
        s.xdo("windowmove", s.window, 0, 0)
        s.xdo("windowsize", s.window, 1300, 980)
        s.poll(lambda: geometry(s) == (1300, 980), 5, "the window resized")
        time.sleep(0.5)
        left, top = (1300 - 1280) // 2, (980 - 960) // 2

        def at(x, y):
            return left + 2 * x, top + 2 * y
        s.click(*at(140, 16))  # the crate in the palette
        s.click(*at(5 * 16 + 8, 32 + 5 * 16 + 8))  # cell (5, 5)
        s.click(*at(148 + 8, 16))  # block 2, a stone
        for c, r in ((37, 26), (38, 25)):  # wall in player 4's start
            s.click(*at(c * 16 + 8, 32 + r * 16 + 8))
        time.sleep(0.5)
        image = window_shot(s)
        s.save_shot(image, "editor_resized")
        check(image.width == 1300 and image.height == 980, "shot %dx%d" % (image.width, image.height))
        check(all(image.px(x, y) == (0, 0, 0) for x, y in ((3, 500), (1296, 500), (650, 3))),
              "no black bars around the picture")
        check(is_red(image.px(*at(38 * 16, 32 + 1 * 16 + 8))), "start 2 not marked in red")
        # Save: the fairness question comes first; Escape keeps the file as it is.
        s.key("F2")
        s.key("Return")
        time.sleep(0.5)
        s.save_shot(window_shot(s), "unfair_question")
        level1 = os.path.join(s.game_dir, "Levels", "Level1.ptl")
        before = open(level1, "rb").read()
        s.key("Escape")
        s.key("F2")
        s.key("Return")  # the question
        s.key("Return")  # save anyway
        s.key("Return")  # overwrite level 1
        time.sleep(0.5)
        after = open(level1, "rb").read()
        check(after != before, "level 1 not saved after the question")
        check(after[5 * 28 + 5] == 1, "cell (5, 5) holds %d, not the crate" % after[5 * 28 + 5])
        check(after[37 * 28 + 26] == 2, "cell (37, 26) holds %d" % after[37 * 28 + 26])
        # F11: full screen and back, the last choice kept in pluven.dat.
        s.key("F11")
        s.poll(lambda: geometry(s) == (1920, 1080), 5, "full screen")
        s.key("F11")
        s.poll(lambda: geometry(s) == (640, 480), 5, "back to a 640 x 480 window")
        s.key("F11")
        s.poll(lambda: geometry(s) == (1920, 1080), 5, "full screen again")
        # Twice the size, centred between black bars: 1280 x 960 at (320, 60).
        s.poll(lambda: (lambda im: im.px(100, 540) == (0, 0, 0) and im.px(960, 540) != (0, 0, 0)
                        and im.px(330, 50) == (0, 0, 0))(window_shot(s)), 5,
               "the picture scaled and centred in full screen")
        s.save_shot(window_shot(s), "fullscreen")
        s.game.terminate()  # ends like the close command: the settings are saved
        s.wait_exit(10)
        full, _ = saved_keys(os.path.join(s.game_dir, "pluven.dat"))
        check(full == 1, "pluven.dat's full-screen byte is %d after F11" % full)


def test():
    key_setup()
    window_and_editor()


if __name__ == "__main__":
    run_main(test)
