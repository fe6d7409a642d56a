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
import signal
import statistics
import subprocess
import sys
import time

from net_session import free_port, parse


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--per-minute", type=int, required=True)
    ap.add_argument("--hello", type=int, default=0)
    ap.add_argument("--joins", type=int, default=7)
    ap.add_argument("--storm-alone", type=float, default=6.0)
    args = ap.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    peer = os.path.join(args.build, "bench", "net_peer")
    storm_tool = os.path.join(args.build, "bench", "net_storm")
    game = os.path.join(args.build, "game")
    host_port, relay_port = free_port(), free_port()

    relay = subprocess.Popen([sys.executable, os.path.join(here, "net_relay.py"), "--listen",
                              str(relay_port), "--to", "127.0.0.1:%d" % host_port],
                             stdout=subprocess.PIPE, text=True)
    host = subprocess.Popen([peer, "--host", str(host_port), "--folder", game, "--rounds",
                             "100000"], stdout=subprocess.DEVNULL, text=True)
    time.sleep(0.5)
    storm = subprocess.Popen([storm_tool, "--to", "127.0.0.1:%d" % host_port, "--from",
                              "127.0.0.2", "--per-minute", str(args.per_minute), "--hello",
                              str(args.hello), "--seconds", "100000"],
                             stdout=subprocess.PIPE, text=True)
    time.sleep(args.storm_alone)
    results = []
    for _ in range(args.joins):
        j = subprocess.run([peer, "--join", "127.0.0.1:%d" % relay_port, "--folder", game,
                            "--checks", "1"], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True, timeout=60)
        results.append((j.returncode, parse(j.stdout)))
    storm.send_signal(signal.SIGTERM)
    stormed = parse(storm.communicate(timeout=10)[0])
    host.send_signal(signal.SIGTERM)
    host.wait(timeout=10)
    relay.send_signal(signal.SIGTERM)
    relay.communicate(timeout=10)

    def got_in(code, out):
        return code == 0 and int(out.get("hash_checks", 0)) > 0

    good = [out for code, out in results if got_in(code, out)]
    waits = sorted(int(out["welcome_ms"]) for out in good)
    print("storm: %s a minute from 127.0.0.2, %s; %s connections started, %s got through the"
          " handshake" % (args.per_minute, "hello with %d sets, then gone" % args.hello
                          if args.hello else "gone right after connecting",
                          stormed.get("started"), stormed.get("connected")))
    print("joins from another address: %d of %d got in and passed a hash check" %
          (len(good), len(results)))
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
