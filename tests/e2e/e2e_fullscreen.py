"""Full screen on an X server without a window manager, on a screen wider than 4:3: the window
covers the screen and shows the whole 640 x 480 picture scaled up, with black bars left and right
on every screen, the white logo included. It used to stay a 640 x 480 window showing the
top-left of a picture scaled for the whole screen, with white bars on the logo. Alt+Enter then
switches to a window and back without touching the menu."""

import subprocess
import time

from harness import (START_BUTTON, Session, check, classify, game_dir_from_argv,
                     is_settings_dialog, menu_selection, parse_ppm, run_main, settings_bytes)

SCREEN_W, SCREEN_H = 1280, 768
SCALE = SCREEN_H / 480  # 1.6: the height limits
PICTURE_W = int(640 * SCALE)
LEFT = (SCREEN_W - PICTURE_W) // 2  # width of each bar


def root_shot(s, crop=None):
    args = ["import", "-window", "root"]
    if crop:
        args += ["-crop", crop, "+repage", "-filter", "point", "-resize", "640x480!"]
    r = subprocess.run(args + ["-depth", "8", "ppm:-"], env=s.env, capture_output=True)
    check(r.returncode == 0, "import failed: %s" % r.stderr.decode(errors="replace"))
    return parse_ppm(r.stdout)


def picture(s):
    """The picture area of the screen, scaled back to 640 x 480."""
    return root_shot(s, "%dx%d+%d+0" % (PICTURE_W, SCREEN_H, LEFT))


def window_size(s):
    out = s.xdo("getwindowgeometry", "--shell", s.window)
    values = dict(line.split("=") for line in out.split() if "=" in line)
    return int(values["WIDTH"]), int(values["HEIGHT"])


def bars_black(screen):
    black = lambda p: max(p) < 16
    return (screen.fraction(0, 0, LEFT, SCREEN_H, black, step=7) == 1.0
            and screen.fraction(LEFT + PICTURE_W, 0, SCREEN_W, SCREEN_H, black, step=7) == 1.0)


def test():
    with Session("fullscreen", game_dir_from_argv(), settings=settings_bytes(fullscreen=1),
                 screen="%dx%dx24" % (SCREEN_W, SCREEN_H)) as s:
        s.wait_screen(is_settings_dialog, 20, "the settings dialog")
        s.click(*START_BUTTON)
        seen = set()
        deadline = time.monotonic() + 60  # generous: the whole-screen shots are slow under load
        while time.monotonic() < deadline:
            screen = classify(picture(s))
            if screen in ("logo", "title", "menu") and screen not in seen:
                seen.add(screen)
                check(bars_black(root_shot(s)), "the bars are not black on the %s" % screen)
                s.log("%s shown whole, black bars" % screen)
            if screen == "menu":
                break
            time.sleep(0.2)  # the intro timer moves on by itself: a confirm could pass the menu
        check(seen == {"logo", "title", "menu"}, "saw only %s in full screen" % sorted(seen))
        # Alt+Enter to a window and back does that and nothing else: on the way back to a window
        # it also confirmed, and the main menu opened the round set-up.
        for size, shot in (((640, 480), s.shot), ((SCREEN_W, SCREEN_H), lambda: picture(s))):
            s.xdo("keydown", "alt+Return")
            time.sleep(0.25)  # held as a hand holds it, over two samples
            s.xdo("keyup", "alt+Return")
            s.poll(lambda: window_size(s) == size, 10, "a %d x %d window" % size)
            time.sleep(1.0)  # several samples of the keys
            check(menu_selection(shot()) == 0, "Alt+Enter to %d x %d left the main menu (%s)"
                  % (size + (classify(shot()),)))
            s.log("Alt+Enter to %d x %d: still the main menu" % size)


if __name__ == "__main__":
    run_main(test)
