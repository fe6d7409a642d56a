#!/usr/bin/env python3
"""A network session measured end to end: one hosting and three joining net_peer processes
(headless, scripted players), the joiners talking to the host through net_relay.py, which adds
50 ms +- 20 ms delay and 5 % loss each way.

    python3 bench/net_session.py [--build build] [--rounds 100] [--joiners 3] [--check-targets]
                                 [--delay MS] [--jitter MS] [--loss P]

The relay's delay (each way), jitter and loss can be set; a round trip is twice the delay.
It prints, per joined machine, the hash checks passed, the delay from a key press to the
figure's first step on that machine's screen, the same delay on the host (mean, 90 % and
worst for the host and for the joined machines together), and the relay's UDP payload each way per second.
It fails when a machine's state left the host's (a hash check failed, or it did not end because
the host left), or when the host did not play every round; with --check-targets also when the
delay median exceeds the round trip plus 160 ms or a joiner used more than 4 KB/s either way."""
import argparse
import json
import os
import signal
import socket
import statistics
import subprocess
import sys
import time

LEFT = 7  # the joined machine's end: the host has left (any other end is a failure)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def parse(text):
    out = {}
    for line in text.splitlines():
        name, _, value = line.partition(" ")
        out[name] = value
    return out


def start(build, rounds, relay_options=(), host_out=subprocess.DEVNULL):
    """net_relay.py (with `relay_options`) in front of a hosting net_peer of `build` that plays
    `rounds` rounds; returns the relay, the host, the relay's port and the host's, once the host
    listens."""
    here = os.path.dirname(os.path.abspath(__file__))
    host_port, relay_port = free_port(), free_port()
    relay = subprocess.Popen([sys.executable, os.path.join(here, "net_relay.py"), "--listen",
                              str(relay_port), "--to", "127.0.0.1:%d" % host_port]
                             + [str(o) for o in relay_options],
                             stdout=subprocess.PIPE, text=True)
    host = subprocess.Popen([peer_path(build), "--host", str(host_port), "--folder",
                             os.path.join(build, "game"), "--rounds", str(rounds)],
                            stdout=host_out, text=True)
    time.sleep(0.5)
    return relay, host, relay_port, host_port


def peer_path(build):
    return os.path.join(build, "bench", "net_peer")


def join_command(build, relay_port, *extra):
    return [peer_path(build), "--join", "127.0.0.1:%d" % relay_port, "--folder",
            os.path.join(build, "game")] + list(extra)


def stop(process):
    """Ends a bench process and returns what it printed."""
    process.send_signal(signal.SIGTERM)
    return process.communicate(timeout=10)[0]


def report_joins(results, wanted):
    """Prints the joins of `results` (exit code, parsed output) that got in and passed a hash
    check, their wait from the start button to the welcome and every failed join; returns the
    exit code: 0 when all `wanted` got in."""
    def got_in(code, out):
        return code == 0 and int(out.get("hash_checks", 0)) > 0

    good = [out for code, out in results if got_in(code, out)]
    waits = sorted(int(out["welcome_ms"]) for out in good)
    print("joins: %d of %d got in and passed a hash check" % (len(good), len(results)))
    if waits:
        print("start button to welcome: median %d ms, worst %d ms"
              % (statistics.median(waits), waits[-1]))
    for code, out in results:
        if not got_in(code, out):
            print("FAIL: a join ended (%s) after %s hash checks: %s"
                  % (out.get("ended"), out.get("hash_checks"), out.get("message")))
    return 0 if len(good) == wanted else 1


def spread(delays):
    """Mean, 90 % (nearest rank) and worst of a list of ms."""
    d = sorted(delays)
    return sum(d) / len(d), d[(len(d) * 9 + 9) // 10 - 1], d[-1]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--rounds", type=int, default=100)
    ap.add_argument("--joiners", type=int, default=3)
    ap.add_argument("--check-targets", action="store_true")
    ap.add_argument("--delay", type=float, default=50.0)
    ap.add_argument("--jitter", type=float, default=20.0)
    ap.add_argument("--loss", type=float, default=0.05)
    args = ap.parse_args()
    relay, host, relay_port, _ = start(args.build, args.rounds,
                                       ["--delay", args.delay, "--jitter", args.jitter,
                                        "--loss", args.loss], host_out=subprocess.PIPE)
    joiners = [subprocess.Popen(join_command(args.build, relay_port), stdout=subprocess.PIPE,
                                text=True)
               for _ in range(args.joiners)]
    host_out = parse(host.communicate()[0])
    join_out = [parse(j.communicate(timeout=30)[0]) for j in joiners]
    links = json.loads(stop(relay) or "{}")

    failures = []
    rounds = int(host_out.get("rounds", 0))
    print("host: %d rounds in %s s, %s hashes sent, %s packets dropped"
          % (rounds, host_out.get("seconds"), host_out.get("hashes_sent"),
             host_out.get("dropped")))
    if host.returncode != 0 or rounds < args.rounds:
        failures.append("the host played %d of %d rounds" % (rounds, args.rounds))
    all_delays, rtts = [], []
    for n, j in enumerate(join_out, 1):
        delays = [int(d) for d in j.get("delays_ms", "").split(",") if d]
        all_delays += delays
        rtt = int(j.get("rtt_ms", 0))
        rtts.append(rtt)
        print("joiner %d: %s hash checks, end %s (%s), delay median %s ms over %d steps, "
              "round trip %d ms" % (n, j.get("hash_checks"), j.get("ended"), j.get("message"),
                                    j.get("delay_median_ms"), len(delays), rtt))
        if int(j.get("ended", -1)) != LEFT or int(j.get("hash_checks", 0)) == 0:
            failures.append("joiner %d: %s" % (n, j.get("message") or "no result"))
    for client, s in sorted(links.items()):
        secs = max(s["seconds"], 1e-3)
        up, down = s["up_bytes"] / secs / 1024, s["down_bytes"] / secs / 1024
        print("link %s: to host %.2f KB/s (%d datagrams, %d lost), to joiner %.2f KB/s "
              "(%d datagrams, %d lost) over %.0f s"
              % (client, up, s["up_packets"], s["up_lost"], down, s["down_packets"],
                 s["down_lost"], secs))
        if args.check_targets and max(up, down) > 4.0:
            failures.append("link %s uses more than 4 KB/s" % client)
    host_delays = [int(d) for d in host_out.get("delays_ms", "").split(",") if d]
    for who, delays in (("the host's screen", host_delays),
                        ("the joined machines' screens", all_delays)):
        if delays:
            print("key to step on %s: mean %.1f / 90 %% %d / worst %d ms over %d steps"
                  % ((who,) + spread(delays) + (len(delays),)))
    if all_delays:
        median = statistics.median(all_delays)
        rtt = statistics.median(rtts)
        print("key to step: median %.0f ms over %d steps (round trip %d ms, target %d ms)"
              % (median, len(all_delays), rtt, rtt + 160))
        if args.check_targets and median > rtt + 160:
            failures.append("the delay median is over the round trip plus 160 ms")
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
