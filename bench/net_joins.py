#!/usr/bin/env python3
"""Joins through a losing relay: one hosting net_peer plays on while joining net_peer processes,
one after the other, connect through net_relay.py (50 ms +- 20 ms delay, 5 % loss each way),
wait for their first hash check and leave. (One at a time: a machine whose goodbye is lost holds
its place for the host's 3 s of silence, and a join meanwhile could find the game full.)

    python3 bench/net_joins.py [--build build] [--joins 100] [--loss 0.05]

It prints how many joins got in, the time from the start button to the welcome (median and
worst) and every failed join's message; it fails unless every join got in."""
import argparse
import subprocess
import sys
import time

from net_session import join_command, parse, report_joins, start, stop


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--joins", type=int, default=100)
    ap.add_argument("--loss", type=float, default=0.05)
    ap.add_argument("--at-once", type=int, default=1)
    args = ap.parse_args()
    relay, host, relay_port, _ = start(args.build, 100000, ["--loss", args.loss])
    started = time.monotonic()
    running, results = [], []
    left = args.joins
    while left or running:
        while left and len(running) < args.at_once:
            running.append(subprocess.Popen(join_command(args.build, relay_port, "--checks", "1"),
                                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                            text=True))
            left -= 1
        time.sleep(0.05)
        for j in [j for j in running if j.poll() is not None]:
            running.remove(j)
            results.append((j.returncode, parse(j.stdout.read())))
    print("%.0f s in all (loss %.0f %% each way)" % (time.monotonic() - started, 100 * args.loss))
    stop(host)
    stop(relay)
    return report_joins(results, args.joins)


if __name__ == "__main__":
    sys.exit(main())
