"""Keys without a letter or digit in the settings window: player 1's key capture takes comma,
period, minus, [ and the Menu key with their Windows codes, numpad Enter presses the start
button, and pluven.dat keeps the codes. The capture used to refuse such keys, and numpad Enter
did nothing."""

import os
import signal
import struct

from harness import (Session, check, classify, game_dir_from_argv, is_settings_dialog,
                     player_button, run_main, settings_bytes)

CAPTURED = [("comma", 188), ("period", 190), ("minus", 189), ("bracketleft", 219), ("Menu", 93)]


def capture_prompt_shown(image):
    return image.count(160, 284, 480, 302, lambda p: max(p) < 100) > 30


def test():
    with Session("key_codes", game_dir_from_argv(), settings=settings_bytes(fullscreen=0)) as s:
        s.wait_screen(is_settings_dialog, 20, "the settings dialog")
        s.click(*player_button(0))
        s.wait_screen(capture_prompt_shown, 3, "player 1's key capture")
        s.key(*[name for name, _ in CAPTURED])
        s.wait_screen(lambda im: not capture_prompt_shown(im), 3, "the capture to take 5 keys")
        s.key("KP_Enter")
        # Enter from the dialog also skips the logo, as Return does: any game screen counts.
        s.wait_screen(lambda im: classify(im) in ("logo", "title", "menu"), 5,
                      "numpad Enter to start the game")
        s.game.send_signal(signal.SIGTERM)
        check(s.wait_exit(10) == 0, "the game did not close normally")
        with open(os.path.join(s.game_dir, "pluven.dat"), "rb") as f:
            keys = list(struct.unpack("<5H", f.read()[2:12]))
        check(keys == [code for _, code in CAPTURED], "player 1's keys saved as %s" % keys)


if __name__ == "__main__":
    run_main(test)
