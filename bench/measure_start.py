#!/usr/bin/env python3
"""Start-up time of the real game: from launching the program to its first presented frame
(the settings window), beside the plain SDL reference program, median of several runs; and
what each shared library the game loads costs in memory (proportional set size) and in time.

Starts its own Xvfb and runs a copy of the built game folder (silent). The time of the first
frame comes from a tiny library preloaded into the program (bench/first_frame.c, built here
with cc) that notes the monotonic clock at the first SDL_RenderPresent; the launch time is
taken just before the program is started. It is a measurement, not a test: it exits 0 whatever
the numbers are.

    measure_start.py [--build DIR] [--runs N] [--libraries]

--libraries also lists the libraries mapped into the game at its settings window with their
PSS (from /proc/PID/smaps), and times loading each of the game's direct dependencies alone
(dlopen in a fresh process, which includes the dependencies it pulls in).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import measure_menu  # noqa: E402  (Xvfb, settings bytes, process helpers)

DLOPEN_TIMER = r"""
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>
int main(int argc, char** argv) {
  struct timespec a, b;
  clock_gettime(CLOCK_MONOTONIC, &a);
  void* h = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
  clock_gettime(CLOCK_MONOTONIC, &b);
  printf("%.3f\n", h ? (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6 : -1.0);
  return 0;
}
"""


def build_helpers(folder):
    shim = os.path.join(folder, "first_frame.so")
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", shim, os.path.join(HERE, "first_frame.c"),
                    "-ldl"], check=True)
    timer_src = os.path.join(folder, "dlopen_timer.c")
    with open(timer_src, "w") as f:
        f.write(DLOPEN_TIMER)
    timer = os.path.join(folder, "dlopen_timer")
    subprocess.run(["cc", "-O2", "-o", timer, timer_src, "-ldl"], check=True)
    return shim, timer


def first_frame_ms(command, cwd, env, shim, folder, keep=None):
    """Launch to first present and the CPU time used until then, in ms; `keep(pid)` may look
    at the process before it ends."""
    stamp = os.path.join(folder, "first_frame.txt")
    if os.path.exists(stamp):
        os.remove(stamp)
    run_env = dict(env, LD_PRELOAD=shim, FIRST_FRAME_FILE=stamp)
    t0 = time.monotonic_ns()
    proc = subprocess.Popen(command, cwd=cwd, env=run_env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if os.path.exists(stamp) and os.path.getsize(stamp) > 0:
                break
            if proc.poll() is not None:
                raise RuntimeError(f"{command[0]} ended with status {proc.returncode}")
            time.sleep(0.002)
        else:
            raise RuntimeError(f"{command[0]} showed no frame in 20 s")
        with open(stamp) as f:
            t1, cpu = (int(v) for v in f.read().split())
        if keep:
            time.sleep(0.5)
            keep(proc.pid)
        return (t1 - t0) / 1e6, cpu / 1e6
    finally:
        measure_menu.stop(proc)


def pss_kb(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    return 0


def pss_by_file(pid):
    out, name = {}, "[anonymous]"
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            parts = line.split()
            if "-" in parts[0] and len(parts) >= 5 and not parts[0].endswith(":"):
                name = os.path.basename(parts[5]) if len(parts) >= 6 else "[anonymous]"
            elif parts[0] == "Pss:":
                out[name] = out.get(name, 0) + int(parts[1])
    return out


def direct_needs(binary):
    r = subprocess.run(["readelf", "-d", binary], capture_output=True, text=True)
    return [line.split("[")[1].split("]")[0] for line in r.stdout.splitlines() if "(NEEDED)" in line]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--libraries", action="store_true")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    folder = tempfile.mkdtemp(prefix="measure-start-")
    shim, timer = build_helpers(folder)
    game_dir = os.path.join(folder, "game")
    shutil.copytree(os.path.join(build, "game"), game_dir)
    os.rename(os.path.join(game_dir, "tillo"), os.path.join(game_dir, measure_menu.GAME_COPY))
    with open(os.path.join(game_dir, "pluven.dat"), "wb") as f:
        f.write(measure_menu.SETTINGS)
    xvfb, display = measure_menu.start_xvfb()
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    env.pop("WAYLAND_DISPLAY", None)
    game_cmd = ["./" + measure_menu.GAME_COPY]
    ref_cmd = [os.path.join(build, "bench", "reference_sprites"),
               os.path.join(build, "game", "Grafik", "Blocks.png")]
    ref_env = dict(env, SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0")
    maps = {}
    try:
        game_ms, ref_ms, game_cpu, ref_cpu = [], [], [], []
        first_frame_ms(game_cmd, game_dir, env, shim, folder)  # warm the file cache
        for i in range(args.runs):
            keep = (lambda pid: maps.update(game=pss_by_file(pid), pss=pss_kb(pid))) \
                if i == 0 else None
            wall, cpu = first_frame_ms(game_cmd, game_dir, env, shim, folder, keep)
            game_ms.append(wall)
            game_cpu.append(cpu)
            wall, cpu = first_frame_ms(ref_cmd, game_dir, ref_env, shim, folder)
            ref_ms.append(wall)
            ref_cpu.append(cpu)
    finally:
        measure_menu.stop(xvfb)
    print(f"launch to first frame, ms, {args.runs} runs (game, then reference, in turn)")
    print(f"  game      median {statistics.median(game_ms):7.1f}  min {min(game_ms):7.1f}"
          f"  max {max(game_ms):7.1f}")
    print(f"  reference median {statistics.median(ref_ms):7.1f}  min {min(ref_ms):7.1f}"
          f"  max {max(ref_ms):7.1f}  (software renderer)")
    print("CPU time used until the first frame (all threads), ms; steadier on a busy machine")
    print(f"  game      median {statistics.median(game_cpu):7.1f}  min {min(game_cpu):7.1f}"
          f"  max {max(game_cpu):7.1f}")
    print(f"  reference median {statistics.median(ref_cpu):7.1f}  min {min(ref_cpu):7.1f}"
          f"  max {max(ref_cpu):7.1f}")
    libs = {k: v for k, v in maps["game"].items() if ".so" in k}
    print(f"game at its settings window: PSS {maps['pss']} KiB, {len(libs)} shared libraries "
          f"mapped, {sum(libs.values())} KiB of PSS in them")
    if args.libraries:
        print("\nPSS per mapped file, KiB (largest first):")
        for name, kb in sorted(maps["game"].items(), key=lambda kv: -kv[1]):
            if kb >= 50:
                print(f"  {kb:7d}  {name}")
        print("\ndlopen of each direct dependency alone, fresh process, median of 5, ms:")
        binary = os.path.join(game_dir, measure_menu.GAME_COPY)
        for lib in direct_needs(binary):
            times = [float(subprocess.run([timer, lib], capture_output=True, text=True).stdout)
                     for _ in range(5)]
            print(f"  {statistics.median(times):7.2f}  {lib}")
    shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
