"""A match of four CPU players to 3 wins in the window, with every option of play on: tags over
the figures at a round's start, the pause (P) dimming the field, the death beat, the countdown
to sudden death, the match's winner screen after each round and one confirm to the next. When
the window's match ends, the rounds kept in Replays/ name the winners, replayed headless: one
player has exactly 3 of them, the last round among them."""

import os
import subprocess
import time

from harness import (Pictures, Session, check, confirm, confirm_on_new_screen, field_is_drawn,
                     game_dir_from_argv, is_black, is_play, is_text_white, run_main, settings_bytes,
                     to_main_menu)

OPTIONS = ("match=3\nlabels=on\ndeathbeat=on\npause=on\ntimelimit=60\n"
           "player1=easy\nplayer2=easy\nplayer3=easy\nplayer4=easy\n")


def prepare(folder):
    with open(os.path.join(folder, "tillo.ini"), "w") as f:
        f.write(OPTIONS)


def darkness(image):
    """Share of dark pixels over the field."""
    return image.fraction(0, 32, 640, 480, lambda p: max(p) < 40, step=3)


def is_match_winner(image):
    """The winner picture at the left, no field, and the round's line in white at the right."""
    return (image.fraction(10, 0, 390, 480, lambda p: not is_black(p), step=4) > 0.3
            and not field_is_drawn(image)
            and image.count(400, 60, 640, 100, is_text_white) > 50)


def headless_winner(s, path):
    run = subprocess.run([os.path.join(s.game_dir, "tillo"), "--replay", path, "--headless"],
                         capture_output=True, text=True, timeout=120, env={"PATH": "/usr/bin"})
    check(run.returncode == 0, "headless replay failed: %s" % run.stderr)
    return int(run.stdout.split()[1])


def test():
    with Session("match", game_dir_from_argv(), settings=settings_bytes(language=1),
                 prepare=prepare) as s:
        pictures = Pictures(s.game_dir)
        to_main_menu(s)
        confirm(s)
        s.wait_screen(lambda im: pictures.setup_players(im) == 4, 10, "the set-up, 4 players")
        confirm(s)
        s.wait_screen(is_play, 10, "the first round")
        s.save_shot(s.shot(), "tags")
        time.sleep(1)
        running = s.shot()
        s.key("p")
        time.sleep(0.5)
        paused = s.shot()
        s.save_shot(paused, "paused")
        check(darkness(paused) > darkness(running) + 0.2, "the paused field is not dimmed")
        time.sleep(1.5)
        check(darkness(s.shot()) > darkness(running) + 0.2, "the pause did not hold")
        s.key("p")
        time.sleep(0.5)
        check(darkness(s.shot()) < darkness(paused) - 0.2, "P did not go on")

        rounds = 0
        while True:
            winner = s.wait_screen(is_match_winner, 150, "the winner screen of round %d" % (rounds + 1))
            rounds += 1
            s.save_shot(winner, "winner-%d" % rounds)
            confirm_on_new_screen(s)
            # The set-up has a field and a black heading too: it is told by its figures.
            after = s.wait_screen(lambda im: is_play(im) or pictures.setup_players(im) == 4, 10,
                                  "the next round or the set-up")
            if pictures.setup_players(after) == 4:
                s.save_shot(after, "setup-after-match")
                break
            check(rounds < 30, "no match winner in 30 rounds")

        folder = os.path.join(s.game_dir, "Replays")
        files = sorted(os.listdir(folder))
        check(len(files) == rounds, "%d rounds kept for %d played" % (len(files), rounds))
        winners = [headless_winner(s, os.path.join(folder, f)) for f in files]
        s.log("winners by round: %s" % winners)
        tally = {p: winners.count(p) for p in range(1, 5)}
        check(max(tally.values()) == 3, "the journals' tally is %r" % tally)
        check(tally[winners[-1]] == 3, "the match did not end with the third win")
        check(all(winners[:-1].count(p) < 3 for p in range(1, 5)),
              "the match went on past a third win: %s" % winners)


if __name__ == "__main__":
    run_main(test)
