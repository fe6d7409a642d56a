"""Two rounds of two players on level 1. In each, one player drops a bomb and stays on it; about
1.2 s later the flame kills only that player and the winner screen names the other one. A confirm
there leads back to the main menu."""

import time

from harness import (Pictures, Session, cell_origin, check, confirm, game_dir_from_argv,
                     is_menu, is_play, is_winner, menu_selection, read_last_digit, run_main,
                     same_area, set_up_two_players, settings_bytes, to_main_menu)

# (who drops the bomb, that player's bomb key, the expected winner's number)
ROUNDS = [(0, "Control_R", "2"), (1, "Control_L", "1")]
START_CELLS = [(1, 1), (38, 1), (1, 26), (38, 26)]


def play_round(s, pictures, bomber, key):
    confirm(s)
    start = s.wait_screen(lambda im: is_play(im) and pictures.figure(im, 0, *cell_origin(1, 1)),
                          10, "the round on level 1")
    for p, cell in enumerate(START_CELLS):
        present = pictures.figure(start, p, *cell_origin(*cell))
        check(present == (p < 2), "player %d figure %s at %s with 2 players"
              % (p + 1, "missing" if p < 2 else "shown", cell))
    s.press(key)
    dropped = time.monotonic()
    with_bomb = s.shot()
    check(is_play(with_bomb), "the round ended right after the bomb was dropped")
    bx, by = cell_origin(*START_CELLS[bomber])
    check(same_area(start, bx, by, with_bomb, bx, by) < 0.95,
          "no bomb drawn on player %d's cell" % (bomber + 1))
    ox, oy = cell_origin(*START_CELLS[1 - bomber])
    check(same_area(start, ox, oy, with_bomb, ox, oy) > 0.99,
          "player %d's cell changed although that player did nothing" % (2 - bomber))
    winner = s.wait_screen(is_winner, 10, "the winner screen")
    fuse = time.monotonic() - dropped
    s.log("winner screen %.2f s after the bomb" % fuse)
    check(0.7 <= fuse <= 4.0, "bomb went off %.2f s after it was dropped, not ~1.2 s" % fuse)
    return winner


def test():
    settings = settings_bytes(language=1, fullscreen=0)
    with Session("round", game_dir_from_argv(), settings=settings) as s:
        pictures = Pictures(s.game_dir)
        to_main_menu(s)
        winners = []
        for bomber, key, expected in ROUNDS:
            set_up_two_players(s, pictures)
            winner = play_round(s, pictures, bomber, key)
            digit, score = read_last_digit(winner, 400, 140, 640, 215)
            s.log("winner line ends in %s (match %.2f)" % (digit, score))
            if digit != expected or score < 0.9:
                s.save_shot(winner, "winner-%d" % (bomber + 1))
            check(digit == expected and score >= 0.9,
                  "player %d bombed itself but the winner line does not end in %s "
                  "(read %s, match %.2f)" % (bomber + 1, expected, digit, score))
            winners.append(winner)
            time.sleep(0.5)
            check(is_winner(s.shot()), "winner screen did not stay without a confirm")
            confirm(s)
            menu = s.wait_screen(is_menu, 10, "the main menu after the winner screen")
            check(menu_selection(menu) == 0, "menu came back with entry %s selected"
                  % menu_selection(menu))

        # Both lines read "Player N" / "has won!": the same but for the number.
        a, b = winners
        check(same_area(a, 400, 250, b, 400, 250, w=240, h=60) > 0.99,
              "second winner line differs between the rounds")
        check(same_area(a, 400, 140, b, 400, 140, w=130, h=70) > 0.99,
              "winner lines differ before the player number")


if __name__ == "__main__":
    run_main(test)
