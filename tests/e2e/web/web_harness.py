"""The station with its live view, fed a downlink through a pseudo-terminal,
and the clients the web tests use: plain HTTP, the event stream, and a
headless Chromium driven through its DevTools protocol.

Every wait is for the event itself, bounded only against a hang."""

import base64
import json
import os
import pty
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import tty
import urllib.parse

HANG_S = 300  # only a hang reaches it


def wait_for(what, predicate, bound_s=HANG_S, step_s=0.02):
    """Polls `predicate` until it gives something true; fails at the bound."""
    give_up = time.monotonic() + bound_s
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > give_up:
            raise AssertionError("gave up waiting for " + what)
        time.sleep(step_s)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def sim_downlink(sim, *args):
    """vorn-sim's downlink as fast as it makes it, as bytes."""
    out = subprocess.run([sim, "--speed", "0", *args, "-"], check=True, capture_output=True, timeout=HANG_S)
    return out.stdout


def split_lines(downlink):
    """The downlink's lines with their CR LF."""
    return [l + b"\r\n" for l in downlink.split(b"\r\n") if l]


def last_gga_time(lines):
    """hh:mm:ss of the last GGA sentence among `lines` (bytes)."""
    for l in reversed(lines):
        if l.startswith(b"$GPGGA,"):
            t = l.split(b",")[1].decode()
            return "%s:%s:%s" % (t[0:2], t[2:4], t[4:6])
    return None


class Station:
    """vorn-station in a folder of its own, its COM1 a pseudo-terminal whose
    master the test writes to, with [web] from `web` (a dict)."""

    def __init__(self, binary, source_dir, web, extra_ini="", directory=None):
        self.dir = directory or tempfile.mkdtemp(prefix="vorn-web-")
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        slave_path = os.ttyname(self.slave)
        shutil.copy(os.path.join(os.path.abspath(source_dir), "tests/data/Equation.txt"), self.dir)
        with open(os.path.join(self.dir, "RS232.cfg"), "w") as f:
            f.write("1\r\n9600\r\nN\r\n8\r\n1\r\n")
        ini = "[ports]\nCOM1=%s\n[web]\n" % slave_path
        ini += "".join("%s=%s\n" % kv for kv in web.items())
        with open(os.path.join(self.dir, "vorn-station.ini"), "w") as f:
            f.write(ini + extra_ini)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
                   VORN_STATION_SETTINGS=os.path.join(self.dir, "vorn-station.ini"))
        self.err = open(os.path.join(self.dir, "stderr.txt"), "wb")
        self.process = subprocess.Popen([os.path.abspath(binary), "--open-link", "--quit-after", "3600000"], cwd=self.dir, env=env,
                                        stdout=subprocess.DEVNULL, stderr=self.err)
        # The station reads nothing back; what it writes to the port is drained.
        self._drain = threading.Thread(target=self._read_master, daemon=True)
        self._drain.start()
        self.port = int(web["listen"].rsplit(":", 1)[1]) if "listen" in web else None
        if self.port:
            wait_for("the view to listen", self._listening)
        wait_for("the journal", self.journal_path)

    def _read_master(self):
        try:
            while os.read(self.master, 4096):
                pass
        except OSError:
            pass

    def _listening(self):
        if self.process.poll() is not None:
            raise AssertionError("the station ended: " + self.stderr())
        try:
            socket.create_connection(("127.0.0.1", self.port), timeout=5).close()
            return True
        except OSError:
            return False

    def stderr(self):
        with open(os.path.join(self.dir, "stderr.txt"), "rb") as f:
            return f.read().decode(errors="replace")

    def journal_path(self):
        for name in sorted(os.listdir(self.dir)):
            p = os.path.join(self.dir, name)
            if os.path.isfile(p):
                with open(p, "rb") as f:
                    if f.read(21) == b"Fichier de telemesure":
                        return p
        return None

    def journal(self):
        with open(self.journal_path(), "rb") as f:
            return f.read()

    def write(self, data):
        view = memoryview(data)
        while view:
            n = os.write(self.master, view)
            view = view[n:]

    def wait_journalled(self, line):
        """Waits until the journal's last record is `line` (bytes, without CR LF)."""
        line = line.rstrip(b"\r\n")
        wait_for("the journal to hold " + line.decode(errors="replace"),
                 lambda: self.journal().rstrip(b"\r\n").endswith(line), step_s=0.05)

    def stop(self):
        """Ends the station by SIGTERM; it must end well (no crash, no sanitizer report)."""
        ended_before = self.process.poll() is not None
        if not ended_before:
            self.process.terminate()
            try:
                self.process.wait(HANG_S)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.err.close()
        os.close(self.master)
        os.close(self.slave)
        if ended_before or self.process.returncode != 0:
            raise AssertionError("the station ended with %s: %s" % (self.process.returncode, self.stderr()[-3000:]))

    def cleanup(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def http_get(port, path, headers=None, timeout=HANG_S):
    """One GET on a connection of its own: (status, headers dict lower-case, body bytes)."""
    import http.client
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        c.request("GET", path, headers=headers or {})
        r = c.getresponse()
        return r.status, {k.lower(): v for k, v in r.getheaders()}, r.read()
    finally:
        c.close()


def get_json(port, path, token=None):
    q = path + ("?token=" + token if token else "")
    status, _, body = http_get(port, q)
    assert status == 200, "%s: %d %s" % (path, status, body[:200])
    return json.loads(body)


def _complete(data):
    """Whether `data` holds a whole answer (its headers and Content-Length bytes)."""
    head, sep, body = data.partition(b"\r\n\r\n")
    if not sep:
        return False
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            return len(body) >= int(value)
    return False


def raw_exchange(port, request, bound_s=HANG_S):
    """Sends `request` bytes and reads one answer, or until the server closes: what came back."""
    with socket.create_connection(("127.0.0.1", port), timeout=bound_s) as s:
        try:
            s.sendall(request)
        except OSError:
            pass
        data = b""
        try:
            while not _complete(data):
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
        except OSError:
            pass
        return data


class EventStream:
    """The `state` events of /api/stream, read on a thread of their own."""

    def __init__(self, port, token=None):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=HANG_S)
        path = "/api/stream" + ("?token=" + token if token else "")
        self.sock.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % (path, port)).encode())
        self.events = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        buf = b""
        try:
            while True:
                chunk = self.sock.recv(65536)
                if not chunk:
                    return
                buf += chunk
                while b"\n\n" in buf:
                    block, buf = buf.split(b"\n\n", 1)
                    kind, data = None, None
                    for line in block.split(b"\n"):
                        if line.startswith(b"event: "):
                            kind = line[7:].decode()
                        elif line.startswith(b"data: "):
                            data = line[6:]
                    if kind == "state" and data is not None:
                        with self.lock:
                            self.events.append((time.monotonic(), json.loads(data)))
        except OSError:
            return

    def snapshot(self):
        with self.lock:
            return list(self.events)

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


class Chromium:
    """Headless Chromium and one page, driven through the DevTools protocol
    over its WebSocket (python3-websocket)."""

    def __init__(self, binary="chromium"):
        import websocket  # Debian's python3-websocket
        self.profile = tempfile.mkdtemp(prefix="vorn-chromium-")
        self.process = subprocess.Popen(
            [binary, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
             "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-extensions",
             "--disable-default-apps", "--mute-audio", "--remote-debugging-address=127.0.0.1",
             "--remote-debugging-port=0", "--user-data-dir=" + self.profile, "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        def read_port_file():
            try:
                with open(port_file) as f:
                    words = f.read().split()
                return words if len(words) >= 2 else None
            except OSError:
                return None
        port, path = wait_for("Chromium's DevTools port", read_port_file, step_s=0.05)[:2]
        self.ws = websocket.create_connection("ws://127.0.0.1:%s%s" % (port, path), timeout=HANG_S,
                                              suppress_origin=True)
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]

    def call(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.ws.send(json.dumps(message))
        while True:
            reply = json.loads(self.ws.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise AssertionError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def page(self, method, params=None):
        return self.call(method, params, self.session)

    def evaluate(self, expression):
        r = self.page("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True})
        if "exceptionDetails" in r:
            raise AssertionError("%s: %s" % (expression, r["exceptionDetails"]))
        return r["result"].get("value")

    def requested_urls(self):
        """The URL of every request the page made so far."""
        self.evaluate("1")  # collects the events waiting
        return [e["params"]["request"]["url"] for e in self.events if e.get("method") == "Network.requestWillBeSent"]

    def screenshot(self, path):
        data = self.page("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.process.wait(HANG_S)
        except subprocess.TimeoutExpired:
            self.process.kill()
        shutil.rmtree(self.profile, ignore_errors=True)
