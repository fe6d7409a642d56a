#!/usr/bin/env python3
"""A test relay for network sessions: a UDP forwarder between joining machines and a host that
delays every datagram by 50 ms +- 20 ms (uniform) and loses 5 % of them, each way.

    net_relay.py --listen PORT --to HOST:PORT [--delay MS] [--jitter MS] [--loss P]

Each client address gets a socket of its own towards the host. On SIGTERM or SIGINT it prints
one JSON line: per client the datagrams and UDP payload bytes passed each way and the seconds
between its first and last datagram."""
import argparse
import heapq
import json
import random
import selectors
import signal
import socket
import sys
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--listen", type=int, required=True)
    ap.add_argument("--to", required=True)
    ap.add_argument("--delay", type=float, default=50.0)
    ap.add_argument("--jitter", type=float, default=20.0)
    ap.add_argument("--loss", type=float, default=0.05)
    ap.add_argument("--seed", type=int, default=None)
    args = ap.parse_args()
    host, port = args.to.rsplit(":", 1)
    target = (host, int(port))
    rng = random.Random(args.seed)

    front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    front.bind(("127.0.0.1", args.listen))
    front.setblocking(False)
    sel = selectors.DefaultSelector()
    sel.register(front, selectors.EVENT_READ, None)
    uplinks = {}  # client address -> its socket towards the host
    stats = {}
    pending = []  # (due, n, socket, bytes, address)
    counter = [0]
    stop = [False]

    def on_signal(*_):
        stop[0] = True

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)

    def schedule(sock, data, addr, client, way):
        s = stats[client]
        s[way + "_packets"] += 1
        s[way + "_bytes"] += len(data)
        now = time.monotonic()
        s["first"] = s["first"] or now
        s["last"] = now
        if rng.random() < args.loss:
            s[way + "_lost"] += 1
            return
        delay = args.delay + rng.uniform(-args.jitter, args.jitter)
        counter[0] += 1
        heapq.heappush(pending, (now + delay / 1000.0, counter[0], sock, data, addr))

    while not stop[0]:
        timeout = max(0.0, pending[0][0] - time.monotonic()) if pending else 0.05
        for key, _ in sel.select(min(timeout, 0.05)):
            sock = key.fileobj
            try:
                data, addr = sock.recvfrom(65536)
            except (BlockingIOError, ConnectionRefusedError):
                continue
            if sock is front:
                client = "%s:%d" % addr
                if addr not in uplinks:
                    up = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                    up.bind(("127.0.0.1", 0))
                    up.setblocking(False)
                    uplinks[addr] = up
                    sel.register(up, selectors.EVENT_READ, addr)
                    stats[client] = {k: 0 for k in ("up_packets", "up_bytes", "up_lost",
                                                    "down_packets", "down_bytes", "down_lost")}
                    stats[client].update(first=0.0, last=0.0)
                schedule(uplinks[addr], data, target, client, "up")
            else:
                addr = key.data
                schedule(front, data, addr, "%s:%d" % addr, "down")
        now = time.monotonic()
        while pending and pending[0][0] <= now:
            _, _, sock, data, addr = heapq.heappop(pending)
            try:
                sock.sendto(data, addr)
            except OSError:
                pass
    for s in stats.values():
        s["seconds"] = round(s.pop("last") - s.pop("first"), 3)
    print(json.dumps(stats), flush=True)


if __name__ == "__main__":
    sys.exit(main())
