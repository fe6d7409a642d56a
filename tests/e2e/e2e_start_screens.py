"""From the settings dialog to the main menu: full screen is checked by default and can be
unchecked, "Start game" shows the logo on white, then the title picture, then the main menu, each
after about 3 s, in this order and never going back."""

import time

from harness import (FULLSCREEN_BOX, HEIGHT, START_BUTTON, WIDTH, Session, check, classify,
                     field_is_drawn, game_dir_from_argv, heading_is_black, is_menu,
                     is_settings_dialog, menu_selection, run_main)


def fullscreen_ticked(image):
    """The check box shows its blue tick (light blue box only when unchecked)."""
    x, y = FULLSCREEN_BOX
    return image.count(x - 7, y - 7, x + 8, y + 8, lambda p: p[2] > 180 and p[0] < 120) > 10


def test():
    with Session("start_screens", game_dir_from_argv(), settings=None) as s:
        dialog = s.wait_screen(is_settings_dialog, 20, "the settings dialog")
        check(fullscreen_ticked(dialog), "full screen is not checked by default")
        s.click(*FULLSCREEN_BOX)
        s.wait_screen(lambda im: not fullscreen_ticked(im), 5, "full screen unchecked")

        s.click(*START_BUTTON)
        clicked = time.monotonic()
        first_seen, order = {}, []
        while "menu" not in first_seen:
            check(time.monotonic() - clicked < 20, "no main menu 20 s after Start (saw %s)" % order)
            screen = classify(s.shot())
            if screen not in ("other", "dialog"):
                if not order or order[-1] != screen:
                    order.append(screen)
                    s.log("%s at %.2f s" % (screen, time.monotonic() - clicked))
                first_seen.setdefault(screen, time.monotonic() - clicked)
            time.sleep(0.1)

        check(order == ["logo", "title", "menu"], "screens came as %s" % order)
        check(first_seen["logo"] < 2.0, "logo only %.1f s after Start" % first_seen["logo"])
        title_after = first_seen["title"] - first_seen["logo"]
        check(2.0 <= title_after <= 4.5, "title %.1f s after the logo, not ~3 s" % title_after)
        check(5.0 <= first_seen["menu"] <= 9.0,
              "main menu %.1f s after Start, not ~6 s" % first_seen["menu"])

        # The menu stays put, with "Play" selected and only its label written.
        time.sleep(1.0)
        menu = s.shot()
        check(is_menu(menu) and menu_selection(menu) == 0,
              "menu not steady with Play selected (selection %s)" % menu_selection(menu))
        check(heading_is_black(menu), "heading band of the menu is not black")
        check(field_is_drawn(menu), "menu background field is not drawn")
        check(menu.count(0, 0, WIDTH, 32, lambda p: min(p) >= 200) > 50, "menu heading has no text")
        check((menu.width, menu.height) == (WIDTH, HEIGHT), "window changed size")


if __name__ == "__main__":
    run_main(test)
