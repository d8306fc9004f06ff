#!/usr/bin/env python3
"""How far the landing predictor is from where real flights came down.

For each journal with a known landing (a truth file: per flight its launch,
burst and touchdown, and its pad altitude), runs `vorn-decode --predict` with
the ground set to the pad (landing_height) and prints, at the burst and at
25, 15, 10, 5 and 2 km above the ground on the way down, the median and worst
error of the predicted landing point and of the landing time, beside two
baselines that need no model:

  mirrored  the current position moved by the ascent's drift from the launch
            to the ascent's fix at the current altitude, scaled by the
            predicted time to landing over the ascent's time to that altitude
  carried   the drift of the last 60 s carried on for the predicted time to
            landing

At the burst the prediction is the one made at the highest fix ("burst now",
at the set descent rate); below, the first descent prediction made at or
below each height above the ground.

  real_flights.py --decode build/tools/vorn-decode/vorn-decode \\
      --truth /work/shared/flights/truth.json [--settings FILE] [--per-flight]

The journals are taken beside the truth file, NAME.journal for each NAME in
it. --settings adds a settings file's [prediction] keys (landing_height is
always the pad's). Exit status 0, or 2 when nothing could be measured.

--bands prints, by kind of prediction and band of height above the ground,
the errors at checkpoints every 100 m of height (descent: the first descent
row at or below each 100 m after the burst; burst_at: the first ascent row at
or above each; burst_now: the same over the last 600 s before the burst,
where "burst now" is close to what happened): their count, median, 75th
percentile and worst; the share of them whose true landing lies inside the
prediction's uncertainty_m (the coverage); the same share for a radius
measured on the other flights alone (leave one flight out); and the
75th percentiles as the rows of the station's table.
"""
import argparse
import csv
import io
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile

R = 6371008.8
CHECKPOINTS_KM = [25, 15, 10, 5, 2]
# Lower edges of the bands of height above the ground (m) the errors are told by.
BANDS_M = [0, 500, 1000, 2000, 3500, 5000, 7500, 10000, 15000, 20000, 25000]
BAND_STEP_M = 100
BURST_NOW_SECONDS = 600
PERCENTILE = 75


def distance_m(lat0, lon0, lat1, lon1):
    p0, p1 = math.radians(lat0), math.radians(lat1)
    dp, dl = p1 - p0, math.radians(lon1 - lon0)
    a = math.sin(dp / 2) ** 2 + math.cos(p0) * math.cos(p1) * math.sin(dl / 2) ** 2
    return 2 * R * math.asin(min(1.0, math.sqrt(a)))


def offset(lat, lon, east_m, north_m):
    lat2 = lat + math.degrees(north_m / R)
    lon2 = lon + math.degrees(east_m / (R * math.cos(math.radians(lat))))
    return lat2, lon2


def east_north(lat0, lon0, lat1, lon1):
    mid = math.radians((lat0 + lat1) / 2)
    return math.radians(lon1 - lon0) * R * math.cos(mid), math.radians(lat1 - lat0) * R


def read_fixes(path):
    """The journal's GGA fixes, in order: (utc seconds, lat, lon, alt)."""
    fixes = []
    with open(path, encoding="latin-1") as f:
        next(f, None)  # the header line
        for line in f:
            parts = line.strip().split(" ", 1)
            if len(parts) != 2 or not parts[1].startswith("$GPGGA"):
                continue
            g = parts[1].split("*")[0].split(",")
            if len(g) < 10 or g[6] in ("", "0") or not g[2] or not g[9]:
                continue
            hh, mm, ss = int(parts[0][0:2]), int(parts[0][3:5]), int(parts[0][6:8])
            lat = int(g[2][:2]) + float(g[2][2:]) / 60 * 1
            lat = -lat if g[3] == "S" else lat
            lon = int(g[4][:3]) + float(g[4][3:]) / 60
            lon = -lon if g[5] == "W" else lon
            fixes.append((hh * 3600 + mm * 60 + ss, lat, lon, float(g[9])))
    return fixes


def run_predictions(decode, journal, settings_text):
    with tempfile.NamedTemporaryFile("w", suffix=".ini", delete=False) as s:
        s.write(settings_text)
        name = s.name
    try:
        out = subprocess.run([decode, "--predict", "--settings", name, journal], check=True,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout.decode("latin-1")
    finally:
        os.unlink(name)
    return list(csv.DictReader(io.StringIO(out)))


def baselines(fixes, truth, at_t, lat, lon, alt, to_landing):
    """The mirrored ascent drift and the last 60 s carried on, from the fix at at_t."""
    launch_t, burst_t = truth["launch"]["t"], truth["burst"]["t"]
    ascent = [f for f in fixes if launch_t <= f[0] <= burst_t]
    mirrored = None
    reached = next((f for f in ascent if f[3] >= alt), None)
    if reached and reached[0] > launch_t:
        e, n = east_north(truth["launch"]["lat"], truth["launch"]["lon"], reached[1], reached[2])
        scale = to_landing / (reached[0] - launch_t)
        mirrored = offset(lat, lon, e * scale, n * scale)
    carried = None
    before = [f for f in fixes if at_t - 60 <= f[0] < at_t]
    if before and at_t - before[0][0] > 0:
        b = before[0]
        e, n = east_north(b[1], b[2], lat, lon)
        scale = to_landing / (at_t - b[0])
        carried = offset(lat, lon, e * scale, n * scale)
    return mirrored, carried


def measure_flight(decode, journal, truth, extra_settings):
    pad = truth["pad"]
    settings = "[prediction]\n" + extra_settings + "landing_height=%.1f\n" % pad
    rows = run_predictions(decode, journal, settings)
    fixes = read_fixes(journal)
    checkpoints = band_checkpoints(rows, truth)
    land = truth["land"]
    burst_t = truth["burst"]["t"]

    def point(row, label):
        t = float(row["utc_seconds"])
        lat, lon = float(row["landing_latitude"]), float(row["landing_longitude"])
        to_landing = float(row["time_to_landing_s"])
        at = min(fixes, key=lambda f: abs(f[0] - t))
        mirrored, carried = baselines(fixes, truth, t, at[1], at[2], float(row["altitude_m"]), to_landing)
        err = lambda p: distance_m(p[0], p[1], land["lat"], land["lon"]) if p else None
        return {
            "checkpoint": label,
            "error_m": err((lat, lon)),
            "time_error_s": t + to_landing - land["t"],
            "mirrored_m": err(mirrored),
            "carried_m": err(carried),
            "v0": float(row["v0_m_s"]),
        }

    points = []
    at_burst = [r for r in rows if r["kind"] == "burst_now" and float(r["utc_seconds"]) <= burst_t]
    first_descent = next((r for r in rows if r["kind"] == "descent"), None)
    if at_burst:
        points.append(point(at_burst[-1], "burst"))
    elif first_descent:
        points.append(point(first_descent, "burst"))
    descent = [r for r in rows if r["kind"] == "descent" and float(r["utc_seconds"]) > burst_t]
    for km in CHECKPOINTS_KM:
        r = next((r for r in descent if float(r["altitude_m"]) - pad <= km * 1000), None)
        if r and truth["burst"]["alt"] - pad > km * 1000:
            points.append(point(r, "%d km" % km))
    return points, checkpoints


def band_of(height):
    return max(i for i, low in enumerate(BANDS_M) if height >= low or i == 0)


def band_name(i):
    low = BANDS_M[i]
    return "%g-%g km" % (low / 1000, BANDS_M[i + 1] / 1000) if i + 1 < len(BANDS_M) else "%g km up" % (low / 1000)


def band_checkpoints(rows, truth):
    """(kind, height above the ground, error m, uncertainty_m or None) every 100 m of height."""
    pad, burst_t, land = truth["pad"], truth["burst"]["t"], truth["land"]
    out = []

    def take(selected, downwards):
        next_mark = None
        for r in selected:
            h = float(r["altitude_m"]) - pad
            mark = math.floor(h / BAND_STEP_M) if downwards else math.ceil(h / BAND_STEP_M)
            if next_mark is None:
                next_mark = mark
            if (mark <= next_mark) if downwards else (mark >= next_mark):
                err = distance_m(float(r["landing_latitude"]), float(r["landing_longitude"]), land["lat"], land["lon"])
                u = r.get("uncertainty_m")
                out.append((r["kind"], h, err, float(u) if u not in (None, "") else None))
                next_mark = mark - 1 if downwards else mark + 1

    take([r for r in rows if r["kind"] == "descent" and float(r["utc_seconds"]) > burst_t], True)
    take([r for r in rows if r["kind"] == "burst_at" and float(r["utc_seconds"]) <= burst_t], False)
    take([r for r in rows if r["kind"] == "burst_now" and burst_t - BURST_NOW_SECONDS <= float(r["utc_seconds"]) <= burst_t],
         False)
    return out


def percentile(values, q):
    v = sorted(values)
    if not v:
        return None
    x = (len(v) - 1) * q / 100.0
    i = int(math.floor(x))
    return v[i] if i + 1 >= len(v) else v[i] + (x - i) * (v[i + 1] - v[i])


def print_bands(by_flight):
    """by_flight: name -> band checkpoints. Returns the coverage (%) of each
    (kind, band) whose predictions told a radius."""
    coverage = {}
    print()
    print("errors by height above the ground (checkpoints every %d m), the %dth percentile the radius" %
          (BAND_STEP_M, PERCENTILE))
    print("%-9s %-11s %5s %9s %9s %9s  %9s  %9s" % ("kind", "band", "n", "median m", "p%d m" % PERCENTILE, "worst m",
                                                   "covered", "loo cov."))
    table = {}
    for kind in ("descent", "burst_now", "burst_at"):
        for b in range(len(BANDS_M)):
            points = {n: [p for p in ps if p[0] == kind and band_of(p[1]) == b] for n, ps in by_flight.items()}
            errors = [p[2] for ps in points.values() for p in ps]
            if not errors:
                continue
            radius = percentile(errors, PERCENTILE)
            table.setdefault(kind, []).append((b, radius))
            told = [p for ps in points.values() for p in ps if p[3] is not None]
            covered = "        -"
            if told:
                coverage[(kind, band_name(b))] = 100.0 * sum(p[2] <= p[3] for p in told) / len(told)
                covered = "%8.0f%%" % coverage[(kind, band_name(b))]
            # The radius measured on the other flights, tried on each one.
            inside = total = 0
            for n, ps in points.items():
                others = [p[2] for m, qs in points.items() if m != n for p in qs]
                if not others or not ps:
                    continue
                r = percentile(others, PERCENTILE)
                inside += sum(p[2] <= r for p in ps)
                total += len(ps)
            loo = "%8.0f%%" % (100.0 * inside / total) if total else "        -"
            print("%-9s %-11s %5d %9.0f %9.0f %9.0f  %s  %s" % (kind, band_name(b), len(errors),
                                                              statistics.median(errors), radius, max(errors), covered,
                                                              loo))
    print()
    print("the table's rows (lower edge of the band in m, radius in m):")
    for kind, rows in table.items():
        print("  %s: %s" % (kind, ", ".join("{%d, %.0f}" % (BANDS_M[b], r) for b, r in rows)))
    return coverage


def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return "-", "-"
    return statistics.median(values), max(values, key=abs)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--decode", required=True, help="the vorn-decode program")
    ap.add_argument("--truth", required=True, help="truth.json; the journals beside it")
    ap.add_argument("--settings", help="a settings file whose [prediction] keys are added")
    ap.add_argument("--per-flight", action="store_true", help="also each flight's figures")
    ap.add_argument("--bands", action="store_true", help="also the errors and coverage by height band")
    ap.add_argument("--calibrate", action="store_true",
                    help="add the [prediction] keys that vorn-decode --calibrate gives from the journals")
    ap.add_argument("--coverage-between", nargs=2, type=float, metavar=("LOW", "HIGH"),
                    help="with --bands: exit status 1 unless each band's coverage is within LOW-HIGH %%")
    a = ap.parse_args()

    if not os.path.exists(a.truth):
        print("no truth file %s: nothing to measure" % a.truth, file=sys.stderr)
        return 77
    with open(a.truth) as f:
        truths = json.load(f)
    extra = ""
    if a.settings:
        in_group = False
        with open(a.settings, encoding="latin-1") as f:
            for line in f:
                s = line.strip()
                if s.startswith("["):
                    in_group = s == "[prediction]"
                elif in_group and "=" in s and not s.startswith(("#", ";")) and not s.startswith("landing_height"):
                    extra += s + "\n"
    folder = os.path.dirname(os.path.abspath(a.truth))
    if a.calibrate:
        journals = [os.path.join(folder, n + ".journal") for n in sorted(truths)]
        journals = [j for j in journals if os.path.exists(j)]
        body = subprocess.run([a.decode, "--calibrate"] + journals, check=True, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE).stdout.decode("latin-1")
        print("calibrated: " + ", ".join(body.split()))
        extra += body
    by_checkpoint = {}
    by_flight = {}
    for name, truth in sorted(truths.items()):
        journal = os.path.join(folder, name + ".journal")
        if not os.path.exists(journal):
            print("%s: no journal %s, left out" % (name, journal), file=sys.stderr)
            continue
        points, by_flight[name] = measure_flight(a.decode, journal, truth, extra)
        for p in points:
            by_checkpoint.setdefault(p["checkpoint"], []).append((name, p))
    if not by_checkpoint:
        print("nothing measured", file=sys.stderr)
        return 2

    print("flights: %d" % len({n for v in by_checkpoint.values() for n, _ in v}))
    print("%-10s %4s  %19s  %19s  %19s  %19s" % ("checkpoint", "n", "landing error m", "time error s",
                                                  "mirrored drift m", "last 60 s drift m"))
    print("%-10s %4s  %19s  %19s  %19s  %19s" % ("", "", "median / worst", "median / worst",
                                                  "median / worst", "median / worst"))
    order = ["burst"] + ["%d km" % k for k in CHECKPOINTS_KM]
    for label in order:
        if label not in by_checkpoint:
            continue
        ps = [p for _, p in by_checkpoint[label]]
        cols = []
        for key in ("error_m", "time_error_s", "mirrored_m", "carried_m"):
            med, worst = summary([p[key] for p in ps])
            if key == "time_error_s":
                # The median of the sizes, the worst with its sign (negative: early).
                med = statistics.median(abs(p[key]) for p in ps)
            cols.append("-" if med == "-" else "%8.0f / %8.0f" % (med, worst))
        print("%-10s %4d  %s" % (label, len(ps), "  ".join(cols)))
    if a.per_flight:
        print()
        for label in order:
            for name, p in by_checkpoint.get(label, []):
                print("%-8s %-6s error %7.0f m  time %+6.0f s  mirrored %7s  carried %7s  v0 %.2f" % (
                    name, label, p["error_m"], p["time_error_s"],
                    "%.0f" % p["mirrored_m"] if p["mirrored_m"] is not None else "-",
                    "%.0f" % p["carried_m"] if p["carried_m"] is not None else "-", p["v0"]))
    if a.bands:
        coverage = print_bands(by_flight)
        if a.coverage_between:
            low, high = a.coverage_between
            outside = {k: v for k, v in coverage.items() if not low <= v <= high}
            if not coverage or outside:
                for (kind, band), v in sorted(outside.items()):
                    print("%s %s: the true landing inside the radius at %.0f %% of the checkpoints, not %g-%g %%" %
                          (kind, band, v, low, high), file=sys.stderr)
                if not coverage:
                    print("no prediction told a radius", file=sys.stderr)
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
