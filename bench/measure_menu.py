#!/usr/bin/env python3
"""CPU time and peak memory of the real game against the plain SDL reference program.

Starts its own Xvfb, runs a copy of the built game folder (windowed, silent), presses the
start button, waits for the main menu and measures the game there for a while; then runs
bench/reference_sprites (1,200 sprites at 25 frames per second) on the same X server for as
long and prints both with their ratios. The game should use no more CPU than the reference
and at most 15 % more peak memory. It is a measurement, not a test: it exits 0 whatever the
numbers are, and prints PASS or FAIL per target.

    measure_menu.py [--build DIR] [--seconds N] [--round [--busy]] [--reference-driver NAME]
                    [--shots DIR]

--round measures in a round (started with Enter on Play and Enter on the round set-up)
instead of in the main menu; --busy also walks all four figures left and right (keys held a
second at a time, no bombs) for the whole measurement, so that nearly every frame changes. --reference-driver NAME makes the reference use SDL's renderer
NAME (SDL_RENDER_DRIVER), e.g. software (then presented without OpenGL, as the game does), to
compare like with like; by default it takes SDL's own first choice, as the plainest program
would.
"""

import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

TICKS = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")
HERE = os.path.dirname(os.path.abspath(__file__))

# English, windowed, then the default keys of the four players (left, right, up, down, bomb).
KEYS = [74, 76, 73, 75, 163, 37, 39, 38, 40, 162, 68, 71, 82, 70, 65, 90, 78, 86, 85, 66]
SETTINGS = bytes([1, 0]) + struct.pack("<20H", *KEYS)

INTRO_SECONDS = 7.0  # logo and title take 3 s each after the start button
REFERENCE_WARMUP = 3.0
GAME_COPY = "measured-game"


def log(text):
    print(text, flush=True)


def free_display():
    for n in range(90, 200):
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return n
    sys.exit("measure_menu: no free X display number")


def start_xvfb():
    n = free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return xvfb, f":{n}"
        if xvfb.poll() is not None:
            break
        time.sleep(0.05)
    xvfb.kill()
    sys.exit("measure_menu: Xvfb did not start")


def cpu_seconds(pid):
    """utime + stime of all the process's threads, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # fields 14 and 15 of the file


def thread_cpu(pid):
    """Seconds of CPU per thread name (threads of one name are summed)."""
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                text = f.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text.rsplit(")", 1)[1].split()
        out[name] = out.get(name, 0.0) + (int(fields[11]) + int(fields[12])) / TICKS
    return out


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def pss_kb(pid):
    """Proportional set size: shared library pages count in part, by how many share them."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def mapped(pid, names):
    """Which of the given library name parts the process has mapped."""
    try:
        with open(f"/proc/{pid}/maps") as f:
            text = f.read()
    except OSError:
        return []
    return [n for n in names if n in text]


def xdotool(env, *args, timeout=15):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True,
                          timeout=timeout)


def hold_key(env, key, seconds=0.4):
    # The game samples the keyboard every 120 ms, so a tap shorter than that may go unseen.
    xdotool(env, "keydown", key)
    time.sleep(seconds)
    xdotool(env, "keyup", key)


def pixel(env, window, x, y):
    """The colour of one pixel of the window, or None without ImageMagick's import."""
    if not shutil.which("import"):
        return None
    r = subprocess.run(["import", "-window", window, "-crop", f"1x1+{x}+{y}", "txt:-"], env=env,
                       capture_output=True, text=True, timeout=15)
    for line in r.stdout.splitlines():
        if line.startswith("0,0:"):
            inside = line.split("(", 1)[1].split(")", 1)[0]
            values = [float(v) for v in inside.split(",")[:3]]
            if "16" in line.split("#")[0] or max(values) > 255:  # 16-bit channels
                values = [v / 257 for v in values]
            return tuple(round(v) for v in values)
    return None


def shot(env, window, folder, name):
    """Saves the window as folder/name.png, to see what was measured (needs ImageMagick)."""
    if folder and shutil.which("import"):
        subprocess.run(["import", "-window", window, os.path.join(folder, name + ".png")],
                       env=env, capture_output=True, timeout=15)


def opened(pid, suffix):
    try:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                if os.readlink(f"/proc/{pid}/fd/{fd}").endswith(suffix):
                    return True
            except OSError:
                pass
    except OSError:
        pass
    return False


def measure(pid, seconds):
    """CPU % of one core over `seconds` of wall time, and per thread."""
    t0, c0, th0 = time.monotonic(), cpu_seconds(pid), thread_cpu(pid)
    time.sleep(seconds)
    t1, c1, th1 = time.monotonic(), cpu_seconds(pid), thread_cpu(pid)
    wall = t1 - t0
    threads = {name: (th1[name] - th0.get(name, 0.0)) / wall * 100 for name in th1}
    return (c1 - c0) / wall * 100, wall, threads


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


# Left and right of the four players (settings above), as xdotool names them.
WALKS = [["j", "Left", "d", "z"], ["l", "Right", "g", "n"]]


def walk(env, window, stop_event):
    """Holds the four players' left keys for a second, then their right keys, until stopped."""
    turn = 0
    while not stop_event.is_set():
        keys = WALKS[turn % 2]
        xdotool(env, "keydown", "--window", window, *keys)
        stop_event.wait(1.0)
        xdotool(env, "keyup", "--window", window, *keys)
        turn += 1


def run_game(env, build, seconds, in_round, shots, busy=False):
    # Under names of its own: a copy called tillo would also end with every "kill the game by
    # its name" that something else on the machine runs meanwhile (SDL turns SIGTERM into a
    # normal quit, so the game would just vanish with status 0 mid-measurement).
    folder = tempfile.mkdtemp(prefix="measure-menu-")
    game_dir = os.path.join(folder, "game")
    shutil.copytree(os.path.join(build, "game"), game_dir)
    os.rename(os.path.join(game_dir, "tillo"), os.path.join(game_dir, GAME_COPY))
    with open(os.path.join(game_dir, "pluven.dat"), "wb") as f:
        f.write(SETTINGS)
    game_env = dict(env, SDL_AUDIODRIVER="dummy")
    errors = open(os.path.join(folder, "stderr.txt"), "w+")
    game = subprocess.Popen(["./" + GAME_COPY], cwd=game_dir, env=game_env, stdout=subprocess.DEVNULL,
                            stderr=errors)

    def ended(what):
        errors.seek(0)
        return RuntimeError(f"the game ended {what} with status {game.returncode}: "
                            + errors.read()[-2000:])
    try:
        found = xdotool(game_env, "search", "--sync", "--name", "PLUVEN Tillo", timeout=30)
        window = found.stdout.split()[0] if found.stdout.split() else None
        if not window:
            raise RuntimeError("the game's window did not appear")
        # Nothing manages windows on this X server: the keyboard goes where the pointer is.
        xdotool(game_env, "mousemove", "--window", window, "10", "10")
        settings_pixel = pixel(game_env, window, 630, 20)
        started = None
        for attempt in range(3):
            xdotool(game_env, "key", "--window", window, "Return")
            for _ in range(40):
                if opened(game.pid, "Musik.mp3"):  # the start button opens the sounds
                    started = time.monotonic()
                    break
                time.sleep(0.05)
            if started:
                break
            hold_key(game_env, "Return")
            if opened(game.pid, "Musik.mp3"):
                started = time.monotonic()
                break
        if not started:
            raise RuntimeError("the start button could not be pressed")
        time.sleep(max(0.0, started + INTRO_SECONDS - time.monotonic()))
        menu_pixel = pixel(game_env, window, 630, 20)
        shot(game_env, window, shots, "menu")
        where = "main menu"
        if in_round:
            hold_key(game_env, "Return")  # Play
            time.sleep(0.5)
            hold_key(game_env, "Return")  # start the round on the set-up screen
            time.sleep(1.0)
            shot(game_env, window, shots, "round")
            where = "round"
        if game.poll() is not None:
            raise ended("before the measurement")
        walker = None
        if busy:
            stop_walking = threading.Event()
            walker = threading.Thread(target=walk, args=(game_env, window, stop_walking))
            walker.start()
            time.sleep(1.0)
            where = "busy round"
        try:
            cpu, wall, threads = measure(game.pid, seconds)
        finally:
            if walker:
                stop_walking.set()
                walker.join()
        shot(game_env, window, shots, "measured")
        libs = mapped(game.pid, ["swrast_dri", "llvmpipe", "libGLX_mesa", "libGL.so", "libEGL"])
        hwm, rss = status_kb(game.pid, "VmHWM"), status_kb(game.pid, "VmRSS")
        pss = pss_kb(game.pid)
        if game.poll() is not None:
            raise ended("during the measurement")
        return {
            "cpu": cpu, "wall": wall, "threads": threads,
            "hwm": hwm, "rss": rss, "pss": pss, "where": where, "settings_pixel": settings_pixel, "menu_pixel": menu_pixel,
            "renderer": "software (the game's rule without /dev/dri/renderD128)"
                        if not os.path.exists("/dev/dri/renderD128") else "opengl (render node)",
            "gl_mapped": libs,
        }
    finally:
        stop(game)
        errors.close()
        shutil.rmtree(folder, ignore_errors=True)


def run_reference(env, build, seconds, driver):
    if driver:
        env = dict(env, SDL_RENDER_DRIVER=driver)
    if driver == "software":
        # Else SDL presents the software picture through an OpenGL window surface; the game
        # turns that off too.
        env["SDL_FRAMEBUFFER_ACCELERATION"] = "0"
    exe = os.path.join(build, "bench", "reference_sprites")
    picture = os.path.join(build, "game", "Grafik", "Blocks.png")
    ref = subprocess.Popen([exe, picture], env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True)
    try:
        renderer = ref.stdout.readline().strip()
        time.sleep(REFERENCE_WARMUP)
        if ref.poll() is not None:
            raise RuntimeError("the reference ended: " + ref.stderr.read())
        cpu, wall, threads = measure(ref.pid, seconds)
        libs = mapped(ref.pid, ["swrast_dri", "llvmpipe", "libGLX_mesa", "libGL.so", "libEGL"])
        hwm, rss = status_kb(ref.pid, "VmHWM"), status_kb(ref.pid, "VmRSS")
        pss = pss_kb(ref.pid)
        if ref.poll() is not None:
            raise RuntimeError(f"the reference ended during the measurement ({ref.returncode})")
        return {"cpu": cpu, "wall": wall, "threads": threads, "hwm": hwm, "rss": rss, "pss": pss,
                "renderer": renderer.replace("renderer: ", ""), "gl_mapped": libs}
    finally:
        stop(ref)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build"))
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--round", action="store_true")
    parser.add_argument("--busy", action="store_true")
    parser.add_argument("--reference-driver", default="")
    parser.add_argument("--shots", default="", help="folder for pictures of the measured screen")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    for need in ["game/tillo", "bench/reference_sprites", "game/Grafik/Blocks.png"]:
        if not os.path.exists(os.path.join(build, need)):
            sys.exit(f"measure_menu: {os.path.join(build, need)} is missing: build first")

    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    try:
        with open("/proc/loadavg") as f:
            load_before = f.read().split()[0]
        log(f"X server {display}; measuring each program for {args.seconds:g} s")
        game = run_game(env, build, args.seconds, args.round or args.busy,
                        os.path.abspath(args.shots) if args.shots else "", args.busy)
        log(f"game measured in the {game['where']} "
            f"(pixel (630, 20) before start {game['settings_pixel']}, "
            f"after the intro {game['menu_pixel']})")
        ref = run_reference(env, build, args.seconds, args.reference_driver)
        log(f"reference measured after {REFERENCE_WARMUP:g} s of warm-up")
        with open("/proc/loadavg") as f:
            load_after = f.read().split()[0]
    finally:
        stop(xvfb)

    cpu_ratio = game["cpu"] / ref["cpu"] if ref["cpu"] > 0 else float("inf")
    hwm_ratio = game["hwm"] / ref["hwm"] if ref["hwm"] > 0 else float("inf")
    log("")
    log(f"{'':28}{'game':>14}{'reference':>14}{'game/ref':>10}")
    log(f"{'CPU, % of one core':28}{game['cpu']:>14.2f}{ref['cpu']:>14.2f}{cpu_ratio:>10.2f}")
    log(f"{'peak RSS (VmHWM), KiB':28}{game['hwm']:>14}{ref['hwm']:>14}{hwm_ratio:>10.2f}")
    log(f"{'RSS at the end, KiB':28}{game['rss']:>14}{ref['rss']:>14}")
    pss_ratio = game["pss"] / ref["pss"] if ref["pss"] > 0 else float("inf")
    log(f"{'PSS at the end, KiB':28}{game['pss']:>14}{ref['pss']:>14}{pss_ratio:>10.2f}")
    log(f"{'wall time measured, s':28}{game['wall']:>14.1f}{ref['wall']:>14.1f}")
    log("")
    log(f"game renderer:      {game['renderer']}; GL libraries mapped: "
        f"{', '.join(game['gl_mapped']) or 'none'}")
    log(f"reference renderer: {ref['renderer']}; GL libraries mapped: "
        f"{', '.join(ref['gl_mapped']) or 'none'}")
    for who, r in (("game", game), ("reference", ref)):
        busy = sorted(r["threads"].items(), key=lambda kv: -kv[1])
        listed = ", ".join(f"{name} {pct:.2f}" for name, pct in busy if pct > 0.005)
        log(f"{who} threads, % of one core: {listed or 'none'}")
    log(f"load average (1 min) before {load_before}, after {load_after}")
    log("")
    log(f"{'PASS' if game['cpu'] <= ref['cpu'] else 'FAIL'}: game CPU <= reference CPU "
        f"({game['cpu']:.2f} % vs {ref['cpu']:.2f} %)")
    log(f"{'PASS' if hwm_ratio <= 1.15 else 'FAIL'}: game peak RSS <= 1.15 x reference "
        f"({hwm_ratio:.3f} x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
