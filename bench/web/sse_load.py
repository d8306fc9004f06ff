#!/usr/bin/env python3
"""The live view under load: 50 phones on /api/stream for ten minutes while
the link delivers a flight at full speed (a 9600-baud line kept busy), and one
phone that stops reading. Reports how far behind the journal is, the
station's memory, the events each phone got and the least gap between two,
and whether the phone that stopped reading was dropped.

  bench/web/sse_load.py --station build/app/vorn-station --sim build/tools/vorn-sim/vorn-sim \\
      --source . [--minutes 10] [--clients 50] [--baud 9600]

Figures are reported, never asserted."""

import argparse
import os
import socket
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e", "web"))
import web_harness as h  # noqa: E402


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def server_side_open(server_port, client_port):
    """Whether the station still holds its end of the connection from `client_port`."""
    for name in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(name) as f:
                next(f)
                for line in f:
                    local, remote = line.split()[1:3]
                    if int(local.split(":")[1], 16) == server_port and int(remote.split(":")[1], 16) == client_port:
                        return True
        except OSError:
            pass
    return False


class Phone(threading.Thread):
    def __init__(self, port):
        super().__init__(daemon=True)
        self.port = port
        self.times = []
        self.stop = False

    def run(self):
        s = socket.create_connection(("127.0.0.1", self.port))
        s.sendall(("GET /api/stream HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % self.port).encode())
        buf = b""
        s.settimeout(1.0)
        while not self.stop:
            try:
                chunk = s.recv(65536)
            except socket.timeout:
                continue
            if not chunk:
                break
            buf += chunk
            while b"\n\n" in buf:
                block, buf = buf.split(b"\n\n", 1)
                if block.startswith(b"event: state"):
                    self.times.append(time.monotonic())
        s.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--station", required=True)
    p.add_argument("--sim", required=True)
    p.add_argument("--source", required=True)
    p.add_argument("--minutes", type=float, default=10)
    p.add_argument("--clients", type=int, default=50)
    p.add_argument("--baud", type=int, default=9600)
    a = p.parse_args()

    seconds = a.minutes * 60
    # A flight long enough for the run at the line's speed (about 62 bytes a
    # line, two lines a second of flight and an APRS report each 30 s).
    flight_s = int(seconds * a.baud / 10 / 100) + 60
    lines = h.split_lines(h.sim_downlink(a.sim, "--seed", "11", "--duration", str(flight_s), "--utc", "080000"))
    port = h.free_port()
    station = h.Station(a.station, a.source, {"listen": "127.0.0.1:%d" % port})
    pid = station.process.pid
    phones = [Phone(port) for _ in range(a.clients)]
    for ph in phones:
        ph.start()
    # The phone that stops reading: a small receive buffer, never read.
    mute = socket.socket()
    mute.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    mute.connect(("127.0.0.1", port))
    mute.sendall(("GET /api/stream HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % port).encode())
    mute_port = mute.getsockname()[1]
    mute_dropped_at = None

    journal = station.journal_path()
    lags = []
    rss = []
    byte_s = a.baud / 10.0
    start = time.monotonic()
    due = start
    written = os.path.getsize(journal)
    i = 0
    next_rss = start
    while time.monotonic() - start < seconds and i < len(lines):
        line = lines[i]
        i += 1
        station.write(line)
        t_written = time.monotonic()
        due += len(line) / byte_s
        # The line is journalled with its time stamp (9 bytes) and CR LF.
        target = written + len(line) + 9
        while os.path.getsize(journal) < target and time.monotonic() - t_written < 30:
            time.sleep(0.001)
        lags.append(time.monotonic() - t_written)
        written = os.path.getsize(journal)
        now = time.monotonic()
        if now >= next_rss:
            rss.append((now - start, rss_kb(pid)))
            next_rss = now + 10
            if mute_dropped_at is None and not server_side_open(port, mute_port):
                mute_dropped_at = now - start
        if due > now:
            time.sleep(due - now)
    elapsed = time.monotonic() - start
    for ph in phones:
        ph.stop = True
    for ph in phones:
        ph.join(5)
    station.stop()

    lags_ms = sorted(x * 1000 for x in lags)
    pct = lambda q: lags_ms[min(len(lags_ms) - 1, int(q * len(lags_ms)))]
    counts = [len(ph.times) for ph in phones]
    gaps = [b - a_ for ph in phones for a_, b in zip(ph.times, ph.times[1:])]
    print("web load: %d phones on /api/stream for %.0f s, the link at %d baud (%d lines)" %
          (a.clients, elapsed, a.baud, i))
    print("  journal behind the line: median %.1f ms, 99th %.1f ms, max %.1f ms" %
          (statistics.median(lags_ms), pct(0.99), lags_ms[-1]))
    print("  station VmRSS: first %d kB, last %d kB, max %d kB (samples every 10 s: %s)" %
          (rss[0][1], rss[-1][1], max(r for _, r in rss), " ".join(str(r) for _, r in rss)))
    print("  events per phone: min %d max %d (%.2f a second at most); least gap between two events %.3f s" %
          (min(counts), max(counts), max(counts) / elapsed, min(gaps) if gaps else float("nan")))
    print("  the phone that stopped reading: %s" %
          ("dropped after %.0f s" % mute_dropped_at if mute_dropped_at is not None else "NOT dropped"))
    station.cleanup()


if __name__ == "__main__":
    main()
