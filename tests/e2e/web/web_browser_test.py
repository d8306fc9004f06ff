"""The page in a real browser: headless Chromium opens the view of a station
fed a flight through a pseudo-terminal, draws the track and the prediction
with nothing fetched from anywhere but the station, follows a new fix, and
leaves a screenshot at 360 x 740."""

import argparse
import os
import subprocess
import sys
import tempfile
import time
import unittest

import web_harness as h

ARGS = None
TOKEN = "jeton-de-test-5f3a9c21d8e04b7a"


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        lines = h.split_lines(h.sim_downlink(ARGS.sim, "--seed", "5", "--burst", "6000", "--duration", "2000",
                                             "--utc", "101500"))
        # The last fix and its frame come once the page is open; a chase car
        # is heard on the channel before.
        cls.first, cls.rest = lines[:-2], lines[-2:]
        cls.first.insert(len(cls.first) - 10, b"F4CHS-9>APRS,WIDE2-1:!4542.00N/00454.00EO090/020/A=000650 voiture\r\n")
        cls.last_fix = h.last_gga_time(lines)
        # The station stands south-east of the landing: range and bearing from it.
        extra = "[station]\nsource=fixe\nlatitude=45.690\nlongitude=5.040\n"
        if ARGS.make_tiles:
            cls.tiles = tempfile.mkdtemp(prefix="vorn-web-tiles-")
            subprocess.run([ARGS.make_tiles, cls.tiles, "45.6", "4.7", "45.8", "5.2", "8", "13"], check=True,
                           capture_output=True, timeout=h.HANG_S)
            extra += "[map]\ntiles=%s\n" % cls.tiles
        cls.port = h.free_port()
        cls.station = h.Station(ARGS.station, ARGS.source, {"listen": "127.0.0.1:%d" % cls.port, "token": TOKEN},
                                extra_ini=extra)
        cls.station.write(b"".join(cls.first))
        cls.station.wait_journalled(cls.first[-1])
        cls.browser = h.Chromium(ARGS.chromium)
        b = cls.browser
        b.page("Network.enable")
        b.page("Page.enable")
        b.page("Emulation.setDeviceMetricsOverride", {"width": 360, "height": 740, "deviceScaleFactor": 2,
                                                      "mobile": True})
        cls.origin = "http://127.0.0.1:%d" % cls.port
        b.page("Page.navigate", {"url": "%s/?token=%s" % (cls.origin, TOKEN)})
        # Drawn: the track, the last position and the predicted landing on the map.
        h.wait_for("the page to draw the flight", lambda: b.evaluate(
            "typeof vornView !== 'undefined' && vornView.etat !== null && vornView.etat.prediction !== null &&"
            " trace.getLatLngs().length > 100 && carte.hasLayer(atterrissage) && carte.hasLayer(ballon)"))

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.station.stop()
        cls.station.cleanup()

    def test_1_draws_the_flight_from_the_station_alone(self):
        b = self.browser
        n_track = b.evaluate("trace.getLatLngs().length")
        journal_fixes = self.station.journal().count(b"$GPGGA,")
        self.assertEqual(n_track, journal_fixes)
        self.assertTrue(b.evaluate("chemin.getLatLngs().length > 1"), "the predicted path is drawn")
        self.assertEqual(b.evaluate("document.getElementById('phase').textContent"), "descente")
        self.assertTrue(b.evaluate("document.getElementById('nav-atterrissage').href.startsWith('geo:')"))
        self.assertTrue(b.evaluate("document.getElementById('nav-ballon').href.startsWith('geo:')"))
        self.assertEqual(b.evaluate("document.getElementById('nav-atterrissage').textContent"),
                         "Naviguer vers l'atterrissage")
        self.assertEqual(b.evaluate("vornView.etat.others.map((o) => o.name)"), ["F4CHS-9"])
        self.assertEqual(b.evaluate("autres.getLayers().length"), 1)
        urls = b.requested_urls()
        self.assertTrue(any(u.startswith(self.origin + "/api/stream") for u in urls), urls)
        if ARGS.make_tiles:
            self.assertTrue(any("/tiles/" in u for u in urls), "the station's tiles are asked for")
        outside = [u for u in urls if not (u.startswith(self.origin + "/") or u.startswith("data:"))]
        self.assertEqual(outside, [], "requests that left the station")

    def test_2_follows_a_new_fix(self):
        b = self.browser
        h.wait_for("the source states", lambda: b.evaluate(
            "document.getElementById('src-gga').classList.contains('OK')"))
        written = time.monotonic()
        self.station.write(b"".join(self.rest))
        h.wait_for("the page to show the fix at " + self.last_fix,
                   lambda: b.evaluate("document.body.dataset.fix").endswith("T%sZ" % self.last_fix), step_s=0.01)
        delay = time.monotonic() - written
        print("\nweb: the page showed the new fix %.2f s after it was written to the pseudo-terminal" % delay,
              file=sys.stderr)
        self.assertEqual(b.evaluate("vornView.trace.length"), self.station.journal().count(b"$GPGGA,"))

    def test_3_screenshot(self):
        b = self.browser
        path = ARGS.screenshot or os.path.join(tempfile.gettempdir(), "vorn-web-360x740.png")
        b.screenshot(path)
        with open(path, "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        width, height = int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")
        self.assertEqual((width, height), (720, 1480))

    def test_4_tablet(self):
        # On a tablet the figures stand in one row above a larger map.
        b = self.browser
        b.page("Emulation.setDeviceMetricsOverride", {"width": 800, "height": 1280, "deviceScaleFactor": 1,
                                                      "mobile": True})
        h.wait_for("the tablet layout", lambda: b.evaluate(
            "getComputedStyle(document.getElementById('chiffres')).gridTemplateColumns.split(' ').length === 6"))
        self.assertGreater(b.evaluate("document.getElementById('carte').clientHeight"), 700)
        if ARGS.tablet_screenshot:
            b.screenshot(ARGS.tablet_screenshot)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for name in ("station", "sim", "source"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--make-tiles")
    parser.add_argument("--screenshot")
    parser.add_argument("--tablet-screenshot")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
