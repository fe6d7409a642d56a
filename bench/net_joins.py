#!/usr/bin/env python3
"""Joins through a losing relay: one hosting net_peer plays on while joining net_peer processes,
one after the other, connect through net_relay.py (50 ms +- 20 ms delay, 5 % loss each way),
wait for their first hash check and leave. (One at a time: a machine whose goodbye is lost holds
its place for the host's 3 s of silence, and a join meanwhile could find the game full.)

    python3 bench/net_joins.py [--build build] [--joins 100] [--loss 0.05]

It prints how many joins got in, the time from the start button to the welcome (median and
worst) and every failed join's message; it fails unless every join got in."""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import time

from net_session import free_port, parse


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--joins", type=int, default=100)
    ap.add_argument("--loss", type=float, default=0.05)
    ap.add_argument("--at-once", type=int, default=1)
    args = ap.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    peer = os.path.join(args.build, "bench", "net_peer")
    game = os.path.join(args.build, "game")
    host_port, relay_port = free_port(), free_port()

    relay = subprocess.Popen([sys.executable, os.path.join(here, "net_relay.py"), "--listen",
                              str(relay_port), "--to", "127.0.0.1:%d" % host_port, "--loss",
                              str(args.loss)], stdout=subprocess.PIPE, text=True)
    host = subprocess.Popen([peer, "--host", str(host_port), "--folder", game, "--rounds",
                             "100000"], stdout=subprocess.DEVNULL, text=True)
    time.sleep(0.5)
    started = time.monotonic()
    running, results = [], []
    left = args.joins
    while left or running:
        while left and len(running) < args.at_once:
            running.append(subprocess.Popen(
                [peer, "--join", "127.0.0.1:%d" % relay_port, "--folder", game, "--checks", "1"],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True))
            left -= 1
        time.sleep(0.05)
        for j in [j for j in running if j.poll() is not None]:
            running.remove(j)
            out = parse(j.stdout.read())
            results.append((j.returncode, out))
    seconds = time.monotonic() - started
    host.send_signal(signal.SIGTERM)
    host.wait(timeout=10)
    relay.send_signal(signal.SIGTERM)
    relay.communicate(timeout=10)

    def got_in(code, out):
        return code == 0 and int(out.get("hash_checks", 0)) > 0

    good = [out for code, out in results if got_in(code, out)]
    waits = sorted(int(out["welcome_ms"]) for out in good)
    print("joins: %d of %d got in and passed a hash check, %.0f s in all (loss %.0f %% each way)"
          % (len(good), len(results), seconds, 100 * args.loss))
    if waits:
        print("start button to welcome: median %d ms, worst %d ms"
              % (statistics.median(waits), waits[-1]))
    for code, out in results:
        if not got_in(code, out):
            print("FAIL: a join ended (%s) after %s hash checks: %s"
                  % (out.get("ended"), out.get("hash_checks"), out.get("message")))
    return 0 if len(good) == args.joins else 1


if __name__ == "__main__":
    sys.exit(main())
