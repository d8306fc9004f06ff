"""What the view refuses: a request without the token or with a wrong one,
another site's name in Host, any path outside the page and the tiles, a
request that changes something, a huge request, and a thousand connections
that never send. The station goes on journalling meanwhile."""

import argparse
import hashlib
import http.client
import os
import resource
import ssl
import stat
import select
import socket
import sys
import time
import unittest

import web_harness as h

ARGS = None
TOKEN = "0123456789abcdef0123456789abcdef01234567"


class Refusals(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lines = h.split_lines(h.sim_downlink(ARGS.sim, "--seed", "3", "--duration", "120", "--utc", "120000"))
        cls.port = h.free_port()
        cls.station = h.Station(ARGS.station, ARGS.source, {"listen": "127.0.0.1:%d" % cls.port, "token": TOKEN})
        cls.station.write(b"".join(cls.lines[:100]))
        cls.station.wait_journalled(cls.lines[99])

    @classmethod
    def tearDownClass(cls):
        cls.station.stop()
        cls.station.cleanup()

    def status(self, path, headers=None):
        return h.http_get(self.port, path, headers)[0]

    def test_token(self):
        cases = [
            ("/api/state", {}, 401),
            ("/api/state?token=", {}, 401),
            ("/api/state?token=" + TOKEN[:-1] + "8", {}, 401),
            ("/api/state?token=" + TOKEN[:-1], {}, 401),
            ("/api/stream", {}, 401),
            ("/api/track", {"Cookie": "vorn_token=" + TOKEN[::-1]}, 401),
            ("/", {"Cookie": "autre=" + TOKEN}, 401),
            ("/api/state?token=" + TOKEN, {}, 200),
            ("/api/track", {"Cookie": "vorn_token=" + TOKEN}, 200),
        ]
        for path, headers, expected in cases:
            with self.subTest(path=path, headers=headers):
                self.assertEqual(self.status(path, headers), expected)
        status, headers, _ = h.http_get(self.port, "/?token=" + TOKEN)
        self.assertEqual(status, 200)
        cookie = headers["set-cookie"]
        self.assertIn("vorn_token=" + TOKEN, cookie)
        self.assertIn("HttpOnly", cookie)
        self.assertIn("SameSite=Strict", cookie)
        self.assertNotIn("Secure", cookie)  # not under TLS
        self.assertFalse([k for k in headers if k.startswith("access-control-")], "no cross-origin headers")

    def test_host_and_method(self):
        good = {"Cookie": "vorn_token=" + TOKEN}
        for host, expected in [("127.0.0.1:%d" % self.port, 200), ("localhost:%d" % self.port, 200),
                               ("evil.example:%d" % self.port, 403), ("127.0.0.1:1", 403), ("127.0.0.1", 403),
                               ("127.0.0.1.evil.example:%d" % self.port, 403)]:
            with self.subTest(host=host):
                self.assertEqual(self.status("/api/state", dict(good, Host=host)), expected)
        for method in ("POST", "PUT", "DELETE"):
            with self.subTest(method=method):
                reply = h.raw_exchange(self.port, ("%s /api/state HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nCookie: "
                                                   "vorn_token=%s\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                                                   % (method, self.port, TOKEN)).encode())
                self.assertTrue(reply.startswith(b"HTTP/1.1 405"), reply[:80])

    def test_paths_outside(self):
        cookie = "Cookie: vorn_token=%s\r\n" % TOKEN
        for path in ["/tiles/../vorn-station.ini", "/tiles/../../etc/passwd", "/tiles/%2e%2e/vorn-station.ini",
                     "/tiles/1/0/0.png/../../../vorn-station.ini", "/../vorn-station.ini", "/vorn-station.ini",
                     "/tiles/1/2/0.png", "/tiles/99/0/0.png", "/tiles/-1/0/0.png", "/tiles/1/0/0.PNG",
                     "/tiles/1/0/0.png%00", "/%2e%2e/%2e%2e/etc/passwd", "/leaflet/../vorn-station.ini",
                     "/RS232.cfg", "/Equation.txt"]:
            with self.subTest(path=path):
                reply = h.raw_exchange(self.port, ("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n%sConnection: close\r\n\r\n"
                                                   % (path, self.port, cookie)).encode())
                self.assertFalse(reply.startswith(b"HTTP/1.1 200"), reply[:200])
                self.assertNotIn(b"COM1=", reply)
                self.assertNotIn(b"root:", reply)

    def test_huge_request_is_dropped(self):
        huge = ("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Pad: " % self.port).encode() + b"a" * (4 << 20)
        reply = h.raw_exchange(self.port, huge + b"\r\n\r\n")
        self.assertFalse(reply.startswith(b"HTTP/1.1 200"), reply[:80])
        self.assertEqual(self.status("/api/state?token=" + TOKEN), 200)

    def test_thousand_silent_connections(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 4096), hard))
        silent = []
        for _ in range(1000):
            s = socket.socket()
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", self.port))
            silent.append(s)
        # Meanwhile the link goes on: every line is journalled.
        self.station.write(b"".join(self.lines[100:]))
        self.station.wait_journalled(self.lines[-1])
        # Each silent connection ends: answered 503 at once past 64, or closed for saying nothing.
        answered_503, closed = 0, 0
        give_up = time.monotonic() + h.HANG_S
        waiting = {s: b"" for s in silent}
        while waiting and time.monotonic() < give_up:
            readable, _, _ = select.select(list(waiting)[:500], [], [], 1.0)
            for s in readable:
                try:
                    chunk = s.recv(4096)
                except OSError:
                    chunk = b""
                if chunk:
                    waiting[s] += chunk
                    continue
                if waiting[s].startswith(b"HTTP/1.1 503"):
                    answered_503 += 1
                else:
                    closed += 1
                del waiting[s]
                s.close()
        for s in waiting:
            s.close()
        print("\nweb: of 1000 silent connections %d were answered 503, %d closed for silence, %d left"
              % (answered_503, closed, len(waiting)), file=sys.stderr)
        self.assertEqual(len(waiting), 0)
        self.assertGreater(answered_503, 0)
        # Served again once they are gone.
        self.assertEqual(self.status("/api/state?token=" + TOKEN), 200)


class Tls(unittest.TestCase):
    """tls=on: a certificate made once, its key readable by its owner only,
    the cookie Secure, and nothing in clear."""

    def start(self, directory=None):
        port = h.free_port()
        station = h.Station(ARGS.station, ARGS.source, {"listen": "127.0.0.1:%d" % port, "tls": "on",
                                                        "token": TOKEN}, directory=directory)
        return port, station

    def https_get(self, port, path):
        context = ssl.create_default_context()
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        c = http.client.HTTPSConnection("127.0.0.1", port, timeout=h.HANG_S, context=context)
        try:
            c.request("GET", path)
            r = c.getresponse()
            der = c.sock.getpeercert(binary_form=True)
            return r.status, {k.lower(): v for k, v in r.getheaders()}, der
        finally:
            c.close()

    def test_certificate_made_once(self):
        port, station = self.start()
        try:
            key = os.path.join(station.dir, "vorn-station-web.key")
            self.assertEqual(stat.S_IMODE(os.stat(key).st_mode), 0o600)
            status, headers, der = self.https_get(port, "/api/state?token=" + TOKEN)
            self.assertEqual(status, 200)
            self.assertIn("Secure", headers["set-cookie"])
            self.assertEqual(self.https_get(port, "/api/state")[0], 401)
            # Nothing answers in clear on the port.
            self.assertFalse(h.raw_exchange(port, b"GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                             .startswith(b"HTTP/1.1 200"))
            first = hashlib.sha256(der).hexdigest()
            with open(os.path.join(station.dir, "vorn-station-web.crt"), "rb") as f:
                pem = f.read()
        finally:
            station.stop()
        # Started again in the same folder, it serves the same certificate.
        port, again = self.start(directory=station.dir)
        try:
            self.assertEqual(hashlib.sha256(self.https_get(port, "/?token=" + TOKEN)[2]).hexdigest(), first)
            with open(os.path.join(station.dir, "vorn-station-web.crt"), "rb") as f:
                self.assertEqual(f.read(), pem)
        finally:
            again.stop()
            again.cleanup()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for name in ("station", "sim", "source"):
        parser.add_argument("--" + name, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
