"""A round is kept and shown again. Player 1 bombs itself; on the winner screen F8 shows the
round again with the replay mark, and its end returns to the winner screen. The round's journal
lies in Replays/, and `tillo --replay FILE --headless` gives the same line three times, naming
the winner the screen named; `tillo --replay FILE` shows it in a window of its own."""

import os
import subprocess
import time

from harness import (Pictures, Session, check, field_is_drawn, game_dir_from_argv, is_winner,
                     run_main, same_area, set_up_two_players, settings_bytes, to_main_menu)
from e2e_round import play_round


def replay_mark(image):
    """Yellow ink of the mark at the right end of the heading band."""
    return image.count(520, 0, 640, 30, lambda p: p[0] > 200 and p[1] > 180 and p[2] < 80)


def headless_line(s, path):
    run = subprocess.run([os.path.join(s.game_dir, "tillo"), "--replay", path, "--headless"],
                         capture_output=True, text=True, timeout=60, env={"PATH": "/usr/bin"})
    check(run.returncode == 0, "headless replay failed (%d): %s" % (run.returncode, run.stderr))
    return run.stdout.strip()


def test():
    with Session("replay", game_dir_from_argv(), settings=settings_bytes(language=1)) as s:
        pictures = Pictures(s.game_dir)
        to_main_menu(s)
        set_up_two_players(s, pictures)
        winner = play_round(s, pictures, 0, "Control_R")
        check(not replay_mark(winner), "the winner screen carries the replay mark")

        s.key("F8")
        s.wait_screen(lambda im: field_is_drawn(im) and replay_mark(im) > 20, 5,
                      "the round shown again, with the replay mark")
        back = s.wait_screen(is_winner, 10, "the winner screen after the replay")
        check(same_area(winner, 400, 140, back, 400, 140, w=240, h=170) > 0.99,
              "the winner screen after the replay differs from the one before")

        folder = os.path.join(s.game_dir, "Replays")
        files = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        check(files == ["Replay00001.tlj"], "Replays/ holds %s, not the one round" % files)
        path = os.path.join(folder, files[0])
        size = os.path.getsize(path)
        s.log("journal of %d bytes" % size)
        check(size < 64 * 1024, "a short round's journal takes %d bytes" % size)
        lines = {headless_line(s, path) for _ in range(3)}
        check(len(lines) == 1, "three headless runs gave %s" % lines)
        line = lines.pop()
        s.log(line)
        check(line.startswith("winner 2 frames "), "headless line %r does not name player 2" % line)

        # A damaged journal is refused with a message and status 2, and nothing is written.
        damaged = os.path.join(s.workdir, "damaged.tlj")
        with open(path, "rb") as f:
            data = bytearray(f.read())
        data[len(data) // 2] ^= 0xFF
        with open(damaged, "wb") as f:
            f.write(data)
        run = subprocess.run([os.path.join(s.game_dir, "tillo"), "--replay", damaged,
                              "--headless"], capture_output=True, text=True, timeout=60)
        check(run.returncode == 2 and "damaged" in run.stderr and not run.stdout,
              "a damaged journal gave %d %r %r" % (run.returncode, run.stdout, run.stderr))

        # `tillo --replay FILE` shows the round in a window of its own; its last screen, the
        # winner, stays until a key is pressed.
        s.game.terminate()
        s.game.wait(10)
        s.game = subprocess.Popen([os.path.join(s.game_dir, "tillo"), "--replay", path],
                                  cwd=s.game_dir, env=dict(s.env, SDL_AUDIODRIVER="dummy"),
                                  stdout=s.game_log, stderr=subprocess.STDOUT)
        s.window = s.poll(s._find_window, 20, "the replay's window")
        s.wait_screen(lambda im: field_is_drawn(im) and replay_mark(im) > 20, 10,
                      "the round in the replay's window")
        s.wait_screen(is_winner, 15, "the winner screen at the replay's end")
        time.sleep(3)
        check(s.alive(), "the replay's window closed by itself at the end")
        check(is_winner(s.shot()), "the winner screen did not stay")
        s.key("space")
        check(s.wait_exit(10) == 0, "the replay's window did not end well at a key")


if __name__ == "__main__":
    run_main(test)
