"""The level editor: paint with the mouse, save under a new number (F2), load it back over unsaved
changes (F4, with the "not saved" question), save a copy, leave with Escape, and play a round on
the new level."""

import os
import time

from harness import (Pictures, Session, cell_origin, check, confirm, confirm_on_new_screen,
                     game_dir_from_argv, is_menu, is_play, menu_selection, run_main, same_area,
                     select_menu, settings_bytes, to_main_menu)

COLUMNS, ROWS = 40, 28
CRATE = (132, 8)  # palette: block code 1, drawn on the chosen floor
FLOOR1 = (80, 8)  # palette: floor 1 (floor 0 sits at (64, 8))
PAINTED = {(5, 5): 129, (6, 5): 129, (7, 5): 128}  # floor * 128 + block


def template():
    """The new-level frame: corners 2, 3, 4, 5, top and bottom rows 6, side columns 7."""
    cells = {}
    for c in range(COLUMNS):
        for r in range(ROWS):
            edge_row, edge_col = r in (0, ROWS - 1), c in (0, COLUMNS - 1)
            cells[(c, r)] = 6 if edge_row else 7 if edge_col else 0
    cells.update({(0, 0): 2, (COLUMNS - 1, 0): 3, (COLUMNS - 1, ROWS - 1): 4, (0, ROWS - 1): 5})
    return cells


def check_level_file(path, expected):
    with open(path, "rb") as f:
        data = f.read()
    check(len(data) == COLUMNS * ROWS, "%s has %d bytes, not %d"
          % (os.path.basename(path), len(data), COLUMNS * ROWS))
    wrong = [(c, r, data[c * ROWS + r], v) for (c, r), v in sorted(expected.items())
             if data[c * ROWS + r] != v]
    check(not wrong, "%s: cells (c, r, found, expected) %s"
          % (os.path.basename(path), wrong[:8]))
    return data


def cell_center(c, r):
    x, y = cell_origin(c, r)
    return x + 8, y + 8


def shows(image, c, r, ref_image, ref_xy):
    return same_area(image, *cell_origin(c, r), ref_image, *ref_xy) > 0.95


def level_count(levels_dir):
    n = 0
    while os.path.exists(os.path.join(levels_dir, "Level%d.ptl" % (n + 1))):
        n += 1
    return n


def test():
    with Session("editor", game_dir_from_argv(), settings=settings_bytes()) as s:
        pictures = Pictures(s.game_dir)
        levels = os.path.join(s.game_dir, "Levels")
        shipped = level_count(levels)
        check(shipped >= 1, "no shipped levels in %s" % levels)
        n = shipped + 1
        path_n = os.path.join(levels, "Level%d.ptl" % n)
        path_copy = os.path.join(levels, "Level%d.ptl" % (n + 1))

        to_main_menu(s)
        select_menu(s, 1)
        confirm(s)
        s.wait_screen(pictures.editor_palette, 10, "the editor palette")

        s.click(*(v + 8 for v in CRATE))
        s.click(*(v + 8 for v in FLOOR1))
        s.wait_screen(lambda im: im.px(79, 16)[0] > 200 and im.px(79, 16)[1] < 60, 5,
                      "floor 1 marked in the palette")
        for (c, r), value in PAINTED.items():
            s.click(*cell_center(c, r), button=1 if value & 127 else 3)

        def painted(image):
            return (shows(image, 5, 5, image, CRATE) and shows(image, 6, 5, image, CRATE)
                    and shows(image, 7, 5, image, FLOOR1))
        drawn = s.wait_screen(painted, 5, "the painted cells")
        references = {name: drawn.crop(*cell_origin(c, r), *(v + 16 for v in cell_origin(c, r)))
                      for name, (c, r) in (("crate", (5, 5)), ("floor1", (7, 5)),
                                           ("floor0", (8, 5)), ("corner", (0, 0)))}
        check(same_area(drawn, *cell_origin(8, 5), drawn, *cell_origin(7, 5)) < 0.9,
              "unpainted cell looks like the painted floor")

        # F2: the prompt replaces the palette; Up from 1 to n; Enter saves (a new number).
        s.key("F2")
        s.wait_screen(lambda im: not pictures.editor_palette(im), 5, "the save prompt")
        s.key(*["Up"] * (n - 1))
        s.key("Return")
        s.poll(lambda: os.path.exists(path_n), 5, "Level%d.ptl to be written" % n)
        s.wait_screen(pictures.editor_palette, 5, "the palette after saving")
        expected = template()
        expected.update(PAINTED)
        saved = check_level_file(path_n, expected)

        # Erase (5, 5), then load level n over it: the unsaved change must be asked about.
        s.click(*cell_center(5, 5), button=3)
        s.wait_screen(lambda im: shows(im, 5, 5, im, FLOOR1), 5, "cell (5,5) erased")
        s.key("F4")
        s.wait_screen(lambda im: not pictures.editor_palette(im), 5, "the load prompt")
        s.key(*["Down"] * (n + 2))
        s.key(*["Up"] * (n - 1))
        s.key("Return")
        time.sleep(0.5)
        check(not pictures.editor_palette(s.shot()),
              "loading over an unsaved change did not ask first")
        s.key("Return")
        s.wait_screen(lambda im: pictures.editor_palette(im) and shows(im, 5, 5, im, CRATE), 5,
                      "level %d loaded with the crate at (5,5)" % n)

        # What was loaded, saved under n + 1, is byte for byte the first file.
        s.key("F2")
        s.wait_screen(lambda im: not pictures.editor_palette(im), 5, "the save prompt")
        s.key(*["Down"] * (n + 2))
        s.key(*["Up"] * n)
        s.key("Return")
        s.poll(lambda: os.path.exists(path_copy), 5, "Level%d.ptl to be written" % (n + 1))
        s.wait_screen(pictures.editor_palette, 5, "the palette after saving")
        with open(path_copy, "rb") as f:
            check(f.read() == saved, "level saved after loading differs from the one loaded")

        # Saved, so Escape leaves at once.
        s.key("Escape")
        menu = s.wait_screen(is_menu, 5, "the main menu after the editor")
        check(menu_selection(menu) == 0, "menu came back with entry %s selected"
              % menu_selection(menu))

        # Play the new levels: Up held runs the level number to the last one, n + 1.
        confirm_on_new_screen(s)
        s.wait_screen(lambda im: pictures.setup_players(im) == 4, 10, "the round set-up")
        s.press("Up", hold=0.12 * (n + 1) + 1.0)
        s.release_gap()
        confirm(s)

        def on_new_level(image):
            return (is_play(image) and pictures.figure(image, 0, *cell_origin(1, 1))
                    and same_area(image, *cell_origin(5, 5), references["crate"], 0, 0) > 0.95)
        round_ = s.wait_screen(on_new_level, 10, "a round on the new level")
        for name, (c, r) in (("crate", (6, 5)), ("floor1", (7, 5)), ("floor0", (8, 5)),
                             ("floor0", (20, 15)), ("corner", (0, 0))):
            check(same_area(round_, *cell_origin(c, r), references[name], 0, 0) > 0.95,
                  "cell (%d,%d) of the round is not the %s painted in the editor" % (c, r, name))
        for p, cell in enumerate([(1, 1), (38, 1), (1, 26), (38, 26)]):
            check(pictures.figure(round_, p, *cell_origin(*cell)),
                  "player %d not at %s" % (p + 1, cell))
        s.key("Escape")
        s.wait_screen(is_menu, 5, "the main menu after Escape in the round")


if __name__ == "__main__":
    run_main(test)
