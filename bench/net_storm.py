#!/usr/bin/env python3
"""Honest joins during a connection storm: a hosting net_peer plays on while net_storm, from
another loopback address (127.0.0.2), opens connections at the given rate that vanish right after
connecting, or right after their hello. Once the storm has run alone for a few seconds, joining
net_peer processes connect one after the other through net_relay.py (50 ms +- 20 ms delay, 5 %
loss each way) and wait for their first hash check.

    python3 bench/net_storm.py [--build build] --per-minute N [--hello SETS] [--joins 7]

It prints how many joins got in, the time from the start button to the welcome (median and worst)
and every failed join's message; it fails unless every join got in."""
import argparse
import os
import subprocess
import sys
import time

from net_session import join_command, parse, report_joins, start, stop


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--per-minute", type=int, required=True)
    ap.add_argument("--hello", type=int, default=0)
    ap.add_argument("--joins", type=int, default=7)
    ap.add_argument("--storm-alone", type=float, default=6.0)
    args = ap.parse_args()
    relay, host, relay_port, host_port = start(args.build, 100000)
    storm = subprocess.Popen([os.path.join(args.build, "bench", "net_storm"), "--to",
                              "127.0.0.1:%d" % host_port, "--from", "127.0.0.2", "--per-minute",
                              str(args.per_minute), "--hello", str(args.hello), "--seconds",
                              "100000"], stdout=subprocess.PIPE, text=True)
    time.sleep(args.storm_alone)
    results = []
    for _ in range(args.joins):
        j = subprocess.run(join_command(args.build, relay_port, "--checks", "1"),
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                           timeout=60)
        results.append((j.returncode, parse(j.stdout)))
    stormed = parse(stop(storm))
    stop(host)
    stop(relay)
    print("storm: %s a minute from 127.0.0.2, %s; %s connections started, %s got through the"
          " handshake" % (args.per_minute, "hello with %d sets, then gone" % args.hello
                          if args.hello else "gone right after connecting",
                          stormed.get("started"), stormed.get("connected")))
    print("joins from another address:")
    return report_joins(results, args.joins)


if __name__ == "__main__":
    sys.exit(main())
