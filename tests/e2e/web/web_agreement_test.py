"""/api/state after a flight fed through a pseudo-terminal says what
vorn-decode says of the journal the station wrote: the same phase as
--summary, the same prediction as --predict's last row."""

import argparse
import csv
import io
import json
import subprocess
import sys
import unittest

import web_harness as h

ARGS = None


class Agreement(unittest.TestCase):
    def check_flight(self, sim_args):
        lines = h.split_lines(h.sim_downlink(ARGS.sim, *sim_args))
        port = h.free_port()
        station = h.Station(ARGS.station, ARGS.source, {"listen": "127.0.0.1:%d" % port})
        try:
            station.write(b"".join(lines))
            station.wait_journalled(lines[-1])
            last_fix = h.last_gga_time(lines)
            # The state of the last fix, with the prediction made from it.
            state = h.wait_for("the state of the last fix " + last_fix, lambda: (
                lambda s: s if s["fix_utc"] and s["fix_utc"][11:19] == last_fix and s["prediction"]
                and s["prediction"]["from_fix_utc"][11:19] == last_fix else None)(h.get_json(port, "/api/state")),
                step_s=0.1)
            # The sources' states follow at the page's once-a-second refresh.
            h.wait_for("the GPS told OK", lambda: h.get_json(port, "/api/state")["sources"]["gga"]["state"] == "OK",
                       step_s=0.1)
            journal = station.journal_path()
        finally:
            station.stop()
        summary = json.loads(subprocess.run([ARGS.decode, "--summary", journal], check=True, capture_output=True,
                                            timeout=h.HANG_S).stdout)
        rows = list(csv.DictReader(io.StringIO(subprocess.run(
            [ARGS.decode, "--predict", journal], check=True, capture_output=True, timeout=h.HANG_S).stdout.decode())))
        station.cleanup()
        self.assertEqual(state["phase"], summary["phase"])
        last = rows[-1]
        p = state["prediction"]
        self.assertEqual(p["kind"], last["kind"])
        # The rows carry 7 decimals of a degree and tenths of a second.
        self.assertAlmostEqual(p["latitude"], float(last["landing_latitude"]), delta=6e-8)
        self.assertAlmostEqual(p["longitude"], float(last["landing_longitude"]), delta=6e-8)
        self.assertAlmostEqual(p["time_to_landing_s"], float(last["time_to_landing_s"]), delta=0.06)
        self.assertIsNotNone(state["latitude"])
        return state

    def test_in_descent(self):
        state = self.check_flight(["--seed", "5", "--burst", "6000", "--duration", "2000", "--utc", "101500"])
        self.assertEqual(state["phase"], "descent")
        self.assertEqual(state["prediction"]["kind"], "descent")

    def test_in_ascent(self):
        # In ascent --predict's last row is the burst at the set altitude.
        state = self.check_flight(["--seed", "7", "--burst", "9000", "--duration", "900", "--utc", "231000"])
        self.assertEqual(state["phase"], "ascent")
        self.assertEqual(state["prediction"]["kind"], "burst_at")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for name in ("station", "decode", "sim", "source"):
        parser.add_argument("--" + name, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
