"""A friend who watches: one game hosts rounds of two (player 2's place is free), a second game,
on a display of its own, joins during the first round with Watch chosen in the network row. It
shows the round as it stands, keeps checking the host's state (a mismatch would end its
session), follows the host to the next round, and there its keys move no figure and lay no bomb."""

import os
import socket
import time

from harness import (START_BUTTON, Pictures, Session, cell_origin, check, confirm,
                     game_dir_from_argv, is_menu, is_play, is_settings_dialog, is_winner, run_main,
                     same_area, set_up_two_players, settings_bytes, to_main_menu)

START_CELLS = [(1, 1), (38, 1)]
WATCH_S = 5.0  # two of the host's hash checks, 2 s apart, and some


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def network_row(lines):
    def prepare(game_dir):
        with open(os.path.join(game_dir, "tillo.ini"), "w") as f:
            f.write("".join(line + "\n" for line in lines))
    return prepare


def figures_stand(before, after):
    return all(same_area(before, *cell_origin(*c), after, *cell_origin(*c)) > 0.99
               for c in START_CELLS)


def end_round(host, watcher):
    """The host's player 1 bombs itself; both screens come to the winner."""
    host.press("Control_R")
    host.wait_screen(is_winner, 10, "the winner screen on the host")
    watcher.wait_screen(is_winner, 10, "the winner screen on the watcher")


def test():
    game = game_dir_from_argv()
    port = free_port()
    settings = settings_bytes(language=1, fullscreen=0)
    with Session("watch-host", game, settings=settings,
                 prepare=network_row(["network=host", "port=%d" % port])) as host, \
            Session("watch-watcher", game, settings=settings,
                    prepare=network_row(["network=watch",
                                         "address=127.0.0.1:%d" % port])) as watcher:
        pictures = Pictures(host.game_dir)
        in_round = lambda im: is_play(im) and pictures.figure(im, 0, *cell_origin(1, 1))

        def start_round():
            set_up_two_players(host, pictures)
            confirm(host)
            host.wait_screen(in_round, 10, "the host's round")

        to_main_menu(host)
        start_round()
        watcher.wait_screen(is_settings_dialog, 20, "the watcher's settings dialog")
        watcher.click(*START_BUTTON)
        joined = time.monotonic()
        seen = watcher.wait_screen(in_round, 15, "the host's round on the watcher")
        for p, c in enumerate(START_CELLS):
            check(pictures.figure(seen, p, *cell_origin(*c)),
                  "the watcher does not show player %d at its start" % (p + 1))
        time.sleep(max(0.0, WATCH_S - (time.monotonic() - joined)))
        check(is_play(watcher.shot()), "the watcher left the round (its state left the host's?)")
        end_round(host, watcher)

        # A machine that joined during a round would play from the next: the watcher never.
        confirm(host)
        host.wait_screen(is_menu, 10, "the main menu")
        start_round()
        watcher.wait_screen(in_round, 10, "the next round on the watcher")
        before = host.shot()
        for key in ("j", "Left", "Control_R", "Control_L", "Up"):
            watcher.press(key)
        time.sleep(0.5)
        check(figures_stand(before, host.shot()),
              "a key pressed on the watcher moved a figure or laid a bomb on the host")
        check(figures_stand(before, watcher.shot()), "the watcher's picture is not the host's")
        end_round(host, watcher)
        with open(os.path.join(watcher.workdir, "game.log"), errors="replace") as f:
            said = f.read()
        check("tillo:" not in said, "the watcher's game said: %s" % said.strip())


if __name__ == "__main__":
    run_main(test)
