"""How the game ends when it cannot show itself or is told to stop. Without a display it says
why on one line and exits 1. SIGTERM, SIGINT and SIGHUP close it like its close command (status
0, settings saved, no window left), in the settings dialog, in a round, and with the message
box of a missing picture up, which used to keep the game and the box alive. A sanitizer build
must also end with status 0: LeakSanitizer would exit 1 on a leak."""

import os
import signal
import subprocess
import tempfile
import time

from harness import (START_BUTTON, WINDOW_NAME, Session, check, confirm, game_dir_from_argv,
                     is_play, is_settings_dialog, run_main, settings_bytes, to_main_menu)


def windows(s):
    r = subprocess.run(["xdotool", "search", "--name", WINDOW_NAME], env=s.env,
                       capture_output=True, text=True)
    return r.stdout.split()


def processes_of(binary):
    """Processes still running the given program file (the game or a child it forked)."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink("/proc/%s/exe" % pid) == binary:
                found.append(int(pid))
        except OSError:
            pass
    return found


def stop_with(s, sig, what):
    binary = os.path.join(s.game_dir, "tillo")
    s.game.send_signal(sig)
    status = s.wait_exit(10)
    check(status == 0, "%s: exit status %s after %s, not 0" % (what, status, sig.name))
    s.poll(lambda: not windows(s), 5, "%s: no window left" % what)
    time.sleep(0.3)
    check(not processes_of(binary), "%s: processes left: %s" % (what, processes_of(binary)))
    with open(os.path.join(s.game_dir, "pluven.dat"), "rb") as f:
        check(len(f.read()) == 42, "%s: settings not saved" % what)
    s.log("%s: ended by %s" % (what, sig.name))


def no_display(game_dir):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    env["SDL_AUDIODRIVER"] = "dummy"
    # As in a login session: without it, libwayland itself complains on stderr while SDL looks
    # for a Wayland compositor.
    runtime = tempfile.mkdtemp(prefix="tillo-runtime-")
    os.chmod(runtime, 0o700)
    env["XDG_RUNTIME_DIR"] = runtime
    try:
        r = subprocess.run([os.path.join(game_dir, "tillo")], cwd=game_dir, env=env,
                           capture_output=True, text=True, timeout=20)
    except subprocess.TimeoutExpired:
        check(False, "without a display the game ran on unseen")
    finally:
        os.rmdir(runtime)
    lines = r.stderr.strip().splitlines()
    check(r.returncode == 1, "without a display: exit status %s, not 1" % r.returncode)
    check(len(lines) == 1 and "display" in lines[0], "without a display it said %r" % lines)
    print("no display: %s" % lines[0], flush=True)


def test():
    game_dir = os.path.abspath(game_dir_from_argv())
    no_display(game_dir)

    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        with Session("quit_dialog", game_dir) as s:
            s.wait_screen(is_settings_dialog, 20, "the settings dialog")
            stop_with(s, sig, "settings dialog")

    with Session("quit_round", game_dir, settings=settings_bytes(fullscreen=0)) as s:
        to_main_menu(s)
        confirm(s)
        confirm(s)
        s.wait_screen(is_play, 10, "a round")
        time.sleep(2)
        stop_with(s, signal.SIGTERM, "round")

    def without_win_picture(folder):
        os.remove(os.path.join(folder, "Grafik", "Win.png"))

    with Session("quit_box", game_dir, settings=settings_bytes(fullscreen=0),
                 prepare=without_win_picture) as s:
        s.wait_screen(is_settings_dialog, 20, "the settings dialog")
        s.click(*START_BUTTON)
        s.poll(lambda: len(windows(s)) >= 2, 10, "the message box beside the window")
        stop_with(s, signal.SIGTERM, "message box")


if __name__ == "__main__":
    run_main(test)
