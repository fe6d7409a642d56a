"""The installed game: `cmake --install` into a scratch DESTDIR, then the game started from
another folder by a user who may not write the install tree (nobody, when run as root), with a
scratch HOME. Start writes the settings under ~/.config/tillo/, a round keeps its journal under
~/.local/share/tillo/Replays/ (naming no real folder), the editor saves a level under
~/.local/share/tillo/Levels/ and the set-up then plays it, and nothing changes under the
install tree or in the folder the game was started from."""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time

from harness import (SKIP, TOOLS, Pictures, Session, cell_origin, check, confirm,
                     confirm_on_new_screen, is_menu, is_play, is_settings_dialog, is_winner,
                     run_main, same_area, select_menu, set_up_two_players, to_main_menu,
                     FULLSCREEN_BOX)

NOBODY = 65534  # uid and gid of nobody / nogroup on Debian
CRATE = (132, 8)  # the editor palette's crate


def tree_state(root):
    """Every path under root with its type, size and modification time."""
    state = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            state[os.path.relpath(path, root)] = (stat.S_IFMT(info.st_mode), info.st_size,
                                                   info.st_mtime_ns)
    return state


class InstalledSession(Session):
    """The installed binary, run from `cwd` as an unprivileged user with HOME `home`."""

    def __init__(self, binary, cwd, home, as_nobody):
        super().__init__("installed", os.path.dirname(binary))
        self.binary, self.cwd, self.home, self.as_nobody = binary, cwd, home, as_nobody

    def __enter__(self):
        try:
            self._start_xvfb()
            self.launch()
        except BaseException:
            self._cleanup(failed=True)
            raise
        return self

    def launch(self):
        env = {k: v for k, v in self.env.items() if not k.startswith("XDG_")}
        env.update(HOME=self.home, SDL_AUDIODRIVER="dummy", LANG="C", LC_ALL="C")
        command = [self.binary]
        if self.as_nobody:
            command = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY,
                       "--clear-groups", "--"] + command
        self.game_log = open(os.path.join(self.workdir, "game.log"), "wb")
        self.game = subprocess.Popen(command, cwd=self.cwd, env=env, stdout=self.game_log,
                                     stderr=subprocess.STDOUT)
        self.window = self.poll(self._find_window, 20, "the installed game's window to open")
        self.xdo("mousemove", "--window", self.window, "630", "470")
        self.xdo("windowfocus", self.window, check_rc=False)


def install(build, destdir):
    subprocess.run(["cmake", "--install", build, "--prefix", "/usr"], check=True,
                   env=dict(os.environ, DESTDIR=destdir), stdout=subprocess.DEVNULL)


def play_self_bombing_round(s, pictures):
    """Two players; player 1 lays a bomb and stays: the round ends on the winner screen."""
    set_up_two_players(s, pictures)
    confirm(s)
    s.wait_screen(is_play, 10, "the round")
    s.press("Control_R")
    s.wait_screen(is_winner, 10, "the winner screen")
    confirm_on_new_screen(s)
    s.wait_screen(is_menu, 10, "the main menu after the round")
    s.release_gap()


def save_level_with_a_crate(s, pictures, number):
    """Paints a crate at (5,5) of a new level and saves it as `number`; returns the crate's
    and the bare floor's cells as the editor drew them."""
    select_menu(s, 1)
    confirm(s)
    s.wait_screen(pictures.editor_palette, 10, "the editor palette")
    s.click(CRATE[0] + 8, CRATE[1] + 8)
    x, y = cell_origin(5, 5)
    s.click(x + 8, y + 8)
    s.wait_screen(lambda im: same_area(im, x, y, im, *CRATE) > 0.95, 5, "the crate at (5,5)")
    s.key("F2")
    s.wait_screen(lambda im: not pictures.editor_palette(im), 5, "the save prompt")
    s.key(*["Up"] * (number - 1))
    s.key("Return")
    s.wait_screen(pictures.editor_palette, 5, "the palette after saving")
    editor = s.shot()
    s.key("Escape")
    s.wait_screen(is_menu, 5, "the main menu after the editor")
    s.release_gap()
    return {name: editor.crop(*cell_origin(*cell), *(v + 16 for v in cell_origin(*cell)))
            for name, cell in (("crate", (5, 5)), ("floor", (6, 5)))}


def test():
    if len(sys.argv) != 2:
        print("usage: %s BUILD_DIR" % sys.argv[0])
        sys.exit(2)
    missing = [tool for tool in TOOLS + ["setpriv"] if not shutil.which(tool)]
    if missing:
        print("SKIP: missing %s" % ", ".join(missing))
        sys.exit(SKIP)
    as_nobody = os.geteuid() == 0
    work = os.path.realpath(tempfile.mkdtemp(prefix="tillo-installed-"))
    root, home, elsewhere = (os.path.join(work, d) for d in ("root", "home", "elsewhere"))
    failed = True
    try:
        os.chmod(work, 0o755)
        install(sys.argv[1], root)
        for folder in (home, elsewhere):
            os.mkdir(folder)
            if as_nobody:
                os.chown(folder, NOBODY, NOBODY)
        if not as_nobody:  # the tree stands for a system folder: not ours to write
            subprocess.run(["chmod", "-R", "a-w", root], check=True)
        before = tree_state(root)
        binary = os.path.join(root, "usr/games/tillo")
        shared = os.path.join(root, "usr/share/games/tillo")
        config = os.path.join(home, ".config/tillo")
        data = os.path.join(home, ".local/share/tillo")
        with InstalledSession(binary, elsewhere, home, as_nobody) as s:
            pictures = Pictures(shared)
            s.wait_screen(is_settings_dialog, 20, "the settings dialog")
            s.click(*FULLSCREEN_BOX)  # windowed, for the screenshots
            time.sleep(0.3)
            to_main_menu(s)
            settings = os.path.join(config, "pluven.dat")
            check(os.path.isfile(settings), "Start did not write %s" % settings)
            with open(settings, "rb") as f:
                written = f.read()
            check(len(written) == 42 and written[1] == 0,
                  "%s does not hold the windowed settings Start saved: %r" % (settings, written))

            play_self_bombing_round(s, pictures)
            replays = os.path.join(data, "Replays")
            kept = sorted(os.listdir(replays)) if os.path.isdir(replays) else []
            check(kept == ["Replay00001.tlj"], "Replays/ holds %s after one round" % kept)
            with open(os.path.join(replays, kept[0]), "rb") as f:
                journal = f.read()
            for where in (work, root, home):
                check(where.encode() not in journal, "the journal names the folder %s" % where)

            number = 1 + sum(1 for name in os.listdir(os.path.join(shared, "Levels"))
                             if name.startswith("Level"))
            drawn = save_level_with_a_crate(s, pictures, number)
            level = os.path.join(data, "Levels", "Level%d.ptl" % number)
            check(os.path.isfile(level) and os.path.getsize(level) == 1120,
                  "the editor did not save %s" % level)

            # The set-up counts the shipped levels and the user's: the last one is the new one.
            confirm(s)
            s.wait_screen(lambda im: pictures.setup_players(im) > 0, 10, "the round set-up")
            s.press("Up", hold=0.12 * number + 1.0)
            s.release_gap()
            confirm(s)
            round_ = s.wait_screen(is_play, 10, "a round on the last level")
            for name, cell in (("crate", (5, 5)), ("floor", (6, 5)), ("floor", (20, 15)),
                               ("floor", (10, 20)), ("floor", (30, 8))):
                check(same_area(round_, *cell_origin(*cell), drawn[name], 0, 0) > 0.95,
                      "cell %s of the last level is not the %s saved in the editor"
                      % (cell, name))
            s.key("Escape")
            s.wait_screen(is_menu, 5, "the main menu after the round")
        check(tree_state(root) == before, "files under the install tree changed")
        check(os.listdir(elsewhere) == [], "the game wrote %s into the folder it was started "
              "from" % os.listdir(elsewhere))
        failed = False
    finally:
        subprocess.run(["chmod", "-R", "u+w", root], check=False)
        if failed:
            print("work folder kept: %s" % work, flush=True)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    run_main(test)
