"""A round with the power-up rules: the heading band shows each player's bomb and flame icons,
and a first bomb's flame runs two cells, so the crates three cells away stay whole (with the
classic rules its flame would run to them and break them)."""

import os
import time

from harness import (Pictures, Session, cell_origin, check, confirm, field_is_drawn,
                     game_dir_from_argv, is_menu, run_main, same_area, settings_bytes,
                     to_main_menu)

BOMB_ICON, FLAME_ICON = 75, 76  # the power-up patterns on the sheet, as the band shows them
BURNT = [(2, 1), (3, 1), (1, 2), (1, 3)]  # two cells each way from the bomb at (1, 1)
BEYOND = [(4, 1), (1, 4)]  # crates a third cell away


def test():
    def prepare(folder):
        with open(os.path.join(folder, "tillo.ini"), "w") as f:
            f.write("rules=powerups\n")

    settings = settings_bytes(language=1, fullscreen=0)
    with Session("powerups", game_dir_from_argv(), settings=settings, prepare=prepare) as s:
        pictures = Pictures(s.game_dir)
        to_main_menu(s)
        confirm(s)  # Play
        s.wait_screen(lambda im: pictures.setup_players(im) == 4, 10, "the round set-up")
        confirm(s)
        start = s.wait_screen(lambda im: field_is_drawn(im)
                              and pictures.figure(im, 0, *cell_origin(1, 1)), 10, "the round")
        for p in range(4):
            check(pictures.blocks.shown(start, BOMB_ICON, 160 * p + 26, 8)
                  and pictures.blocks.shown(start, FLAME_ICON, 160 * p + 66, 8),
                  "player %d's bombs and flame are not in the heading band" % (p + 1))

        # Player 1 lays a bomb on its start cell and walks out of its lines: two right, one down.
        s.press("Control_R")
        for key in ("l", "l", "k"):
            s.press(key, hold=0.2)
        s.wait_screen(lambda im: pictures.figure(im, 0, *cell_origin(3, 2)), 2, "player 1 at (3,2)")

        def burning(im):
            return all(same_area(start, *cell_origin(*c), im, *cell_origin(*c)) < 0.5
                       for c in BURNT)
        flames = s.wait_screen(burning, 5, "the flames two cells each way")
        for c in BEYOND:
            check(same_area(start, *cell_origin(*c), flames, *cell_origin(*c)) > 0.95,
                  "the flame reached the crate at %s, three cells from the bomb" % (c,))
        check(pictures.figure(flames, 0, *cell_origin(3, 2)), "player 1 did not live through it")
        time.sleep(1.5)
        after = s.shot()
        for c in BEYOND:
            check(same_area(start, *cell_origin(*c), after, *cell_origin(*c)) > 0.95,
                  "the crate at %s broke" % (c,))
        s.key("Escape")
        s.wait_screen(is_menu, 5, "the main menu after Escape in the round")


if __name__ == "__main__":
    run_main(test)
