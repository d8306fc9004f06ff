// The simulator's downlink written to a file, read back as the station reads
// it: every line fits the station's checks, the flight is a believable one,
// and radio noise only ever gives lines the decoders refuse or read whole.
#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <cmath>
#include <set>

#include "station/gga_sequence.h"
#include "tests/e2e/sim/sim_helpers.h"
#include "tests/support/exact_eq.h"

namespace {

constexpr int kHangMs = 300000;  // a bound on a wait for an event that only a hang reaches

using namespace simtest;

// Where the core's GGA sequence ends for `line`, stepping `fix`.
vorn::station::GgaEnd gga_end(gps::FixGroup& fix, const std::string& line, int debut_GPGGA) {
  // The group is stepped in place, so what it holds from earlier fixes weighs on this one. Pass a
  // new group to judge a line alone, or keep one across calls to run a stream as a sequence.
  vorn::station::LineRecord l;
  l.line = line;
  vorn::station::GgaRecord r{l};
  vorn::station::gga_fix_step(fix, vorn::station::parse_gga(line, debut_GPGGA), r);
  return r.end;
}

QStringList args(std::initializer_list<const char*> a) {
  QStringList l;
  for (const char* s : a) l << QString::fromLatin1(s);
  return l;
}

TEST(SimDownlink, EveryLineFitsTheStationsChecks) {
  // Launched ten seconds before midnight: the fix times wrap to 000000.
  SimRun r = run_sim_to_file(args({"--speed", "0", "--duration", "300", "--seed", "7", "--utc", "235950"}));
  ASSERT_EQ(r.exit_code, 0) << r.err.constData();

  // Every line ends with CR LF, and no other CR or LF stands in a line.
  std::size_t pos = 0, raw_lines = 0;
  // Each pass cuts one line at the next CR LF and then searches its body for stray CR or LF. The
  // assertion has to leave the test when no CR LF is found: end + 2 would wrap round to 1 and the
  // loop would start over.
  while (pos < r.out.size()) {
    const std::size_t end = r.out.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos) << "last line without CR LF";
    const std::string body = r.out.substr(pos, end - pos);
    EXPECT_EQ(body.find_first_of("\r\n"), std::string::npos) << body;
    ++raw_lines;
    pos = end + 2;
  }

  int gga = 0, tlm = 0, aprs = 0;
  // A last_time of -1 means no fix has been read yet, so the first one skips the step check.
  // last_alt is the yardstick for the telemetry and APRS altitudes, which relies on a GGA line
  // coming first in the stream.
  double last_time = -1, last_alt = 0;
  for (const std::string& line : station_lines(r.out)) {
    SCOPED_TRACE(line);  // the sweep stops at the first line that fails
    Decoded d = decode_line(line);
    // The sum catches both failures: 0 for a line no decoder claims, 2 or more for a line that
    // looks like several frames at once.
    ASSERT_EQ(d.state.flag_TLM + d.state.flag_GPGGA + d.state.flag_APRS, 1) << "one frame a line: " << line;
    if (d.state.flag_GPGGA) {
      ++gga;
      ASSERT_EQ(d.state.debut_GPGGA, 0) << line;
      ASSERT_TRUE(d.gga) << line;
      ASSERT_TRUE(nmea_checksum_ok(line)) << line;
      ASSERT_EQ(d.gga->q, '1');
      // A new group for each line, so that the sequence judges the sentence by itself and not
      // against the fix before it.
      gps::FixGroup fresh;
      ASSERT_EQ(gga_end(fresh, line, 0), vorn::station::GgaEnd::Complete) << line;
      const double t = gps::gga_time(*d.gga);
      if (last_time >= 0) {
        // Adding a day before the modulo keeps the step right over midnight: from 86399 to 0 gives
        // 0 - 86399 + 86400 = 1, and from 100 to 101 gives 86401 mod 86400 = 1.
        ASSERT_DOUBLE_EQ(std::fmod(t - last_time + 86400, 86400), 1.0) << line;
      }
      last_time = t;
      last_alt = *gps::altitude_metres(d.gga->altitude);
    } else if (d.state.flag_TLM) {
      ++tlm;
      ASSERT_EQ(d.state.debut_TLM, 1) << line;
      ASSERT_TRUE(d.telemetry) << line;
      ASSERT_EQ(line.size(), 46u) << line;
      ASSERT_EQ(d.telemetry->status(), "00");
      // Plausible measures: pressure in hPa, temperatures, battery, altitude.
      const auto& v = d.telemetry->value;
      ASSERT_GE(v[0], 90);
      ASSERT_LE(v[0], 1050);
      // The indexes count from 0 while the messages count measures from 1, so index 4 is reported
      // as measure 5.
      for (int i : {1, 2, 4}) {
        ASSERT_GT(v[static_cast<std::size_t>(i)], -80) << "measure " << i + 1;
        ASSERT_LT(v[static_cast<std::size_t>(i)], 45) << "measure " << i + 1;
      }
      ASSERT_NEAR(v[3], 12500, 500);
      ASSERT_NEAR(v[7], last_alt, 100) << "the barometric altitude follows the GPS";
    } else {
      ++aprs;
      ASSERT_EQ(d.aprs.outcome, vorn::AprsOutcome::Position) << line;
      // debut_APRS stands one past the '!' that opens the position. The search returns the first
      // '!' of the line, so an earlier one, in the header for example, would make the two differ.
      ASSERT_EQ(line.find('!'), static_cast<std::size_t>(d.state.debut_APRS - 1)) << "one '!' a report";
      // The report gives feet; 0.3048 turns them into metres to compare with the last GGA
      // altitude.
      ASSERT_NEAR(d.aprs.altitude_ft * 0.3048, last_alt, 20) << line;
      ASSERT_GT(d.aprs.speed, 0);
      ASSERT_GE(d.aprs.course, 1);
      ASSERT_LE(d.aprs.course, 360);
    }
  }
  // Both ends of the duration count: seconds 0 to 300 make 301 fixes and as many telemetry frames,
  // and 300 / 30 + 1 = 11 reports.
  EXPECT_EQ(gga, 301);
  EXPECT_EQ(tlm, 301);
  EXPECT_EQ(aprs, 11);  // every 30 s from the launch on
  // The raw count comes from the CR LF scan, the sum from station_lines, so equality shows that
  // the receive path neither lost nor added a line.
  EXPECT_EQ(raw_lines, static_cast<std::size_t>(gga + tlm + aprs));
}

// Rate of climb or fall over the fixes whose altitude lies in [lo, hi],
// in one phase of the flight (before or after the highest fix).
double mean_rate(const std::vector<Fix>& f, double lo, double hi, bool rising) {
  // The rising phase stops just before the highest fix and the falling phase starts with it. Of
  // several equal maxima, max_element gives the first.
  const auto top = std::max_element(f.begin(), f.end(), [](const Fix& a, const Fix& b) { return a.alt < b.alt; });
  const Fix* first = nullptr;
  const Fix* last = nullptr;
  for (auto it = rising ? f.begin() : top; it != (rising ? top : f.end()); ++it) {
    if (it->alt < lo || it->alt > hi) continue;
    if (!first) first = &*it;
    last = &*it;
  }
  // A band with fewer than two fixes has no rate. NAN fails each of the comparisons made on the
  // result, so an empty band cannot pass unnoticed.
  if (!first || last == first) return NAN;
  // The slope runs straight from the first to the last fix in the band, so noise in the fixes
  // between them has no effect. It is negative on the way down.
  return (last->alt - first->alt) / (last->t - first->t);
}

// Flat-earth bearing for points close together: the cosine shrinks the longitude step to the scale
// of latitude. With east as the first argument of atan2, north is 0, east 90 and west -90, within
// -180 to 180.
double bearing_deg(const Fix& a, const Fix& b) {
  const double pi = 3.14159265358979323846;
  const double dn = b.lat - a.lat, de = (b.lon - a.lon) * std::cos(a.lat * pi / 180);
  return std::atan2(de, dn) * 180 / pi;
}

TEST(SimDownlink, FlightClimbsBurstsNearThirtyKmAndFallsSlowerAsTheAirThickens) {
  for (const char* seed : {"1", "2", "3"}) {
    SCOPED_TRACE(seed);
    SimRun r = run_sim_to_file(args({"--speed", "0", "--duration", "12000", "--seed", seed, "--utc", "080000"}));
    ASSERT_EQ(r.exit_code, 0) << r.err.constData();
    const std::vector<Fix> f = fixes_of(station_lines(r.out));
    // One fix a second from 0 to 12000, both included. The count must hold before the code below
    // indexes back from the end.
    ASSERT_EQ(f.size(), 12001u);

    EXPECT_NEAR(mean_rate(f, 1000, 25000, true), 5.0, 0.5);
    const double top = std::max_element(f.begin(), f.end(), [](const Fix& a, const Fix& b) { return a.alt < b.alt; })->alt;
    EXPECT_GT(top, 28500);
    EXPECT_LT(top, 31500);

    // Under the parachute: fast in the thin air, slow near the ground.
    const double high = -mean_rate(f, 20000, 24000, false);
    // The sign is turned round because mean_rate is negative in a fall; the bounds below are on
    // descent speeds.
    const double low = -mean_rate(f, 1000, 3000, false);
    EXPECT_GT(high, 2.0 * low) << "high " << high << " low " << low;
    EXPECT_GT(low, 3.0);
    EXPECT_LT(low, 10.0);
    EXPECT_LT(high, 60.0);

    // Landed at the launch altitude, and stays.
    EXPECT_NEAR(f.back().alt, 150, 8);
    // Compared exactly, against the fix 99 places before the last: once landed, the written
    // latitude must not move at all, whereas the altitude above is given some room.
    EXPECT_EXACT_EQ(f.back().lat, f[f.size() - 100].lat);

    // Drift: kilometres away, in a wind that turns with height.
    const double pi = 3.14159265358979323846;
    // One degree of latitude is about 111195 m on a sphere of 6371 km radius; a degree of
    // longitude is shortened by the cosine of the latitude.
    const double dn = (f.back().lat - f.front().lat) * 111195.0;
    const double de = (f.back().lon - f.front().lon) * 111195.0 * std::cos(f.front().lat * pi / 180);
    EXPECT_GT(std::hypot(dn, de), 10000);
    // The search starts at launch, so it meets each level during the climb. The highest level
    // asked for, 28000, lies under the 28500 the burst has to exceed.
    auto at = [&](double alt) {
      return std::find_if(f.begin(), f.end(), [&](const Fix& x) { return x.alt >= alt; });
    };
    const double low_course = bearing_deg(*at(1000), *at(4000));
    const double high_course = bearing_deg(*at(26000), *at(28000));
    // remainder brings the difference into -180 to 180, so courses of 170 and -170 are 20 degrees
    // apart and not 340.
    const double turn = std::fabs(std::remainder(high_course - low_course, 360.0));
    EXPECT_GT(turn, 45) << low_course << " " << high_course;
  }
}

TEST(SimDownlink, LaunchPointAndBurstOptions) {
  struct Case {
    const char* lat;
    const char* lon;
    const char* alt;
    const char* gga_position;  // as the first fix must write it
    const char* aprs_position;
  };
  // The sign becomes the hemisphere letter and the fraction becomes minutes: -70.6625 is 70
  // degrees and 0.6625 * 60 = 39.75 minutes west. GGA carries four decimals of a minute and APRS
  // two, so 28.6740 shortens to 28.67.
  const Case cases[] = {
      {"45.75", "4.85", "150", "4545.0000,N,00451.0000,E", "!4545.00N/00451.00EO"},
      {"-33.45", "-70.6625", "520", "3327.0000,S,07039.7500,W", "!3327.00S/07039.75WO"},
      {"0.25", "-0.1", "0", "0015.0000,N,00006.0000,W", "!0015.00N/00006.00WO"},
      {"51.4779", "179.9999", "45", "5128.6740,N,17959.9940,E", "!5128.67N/17959.99EO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lat);
    SimRun r = run_sim_to_file(args({"--speed", "0", "--duration", "0", "--lat", c.lat, "--lon", c.lon, "--alt", c.alt}));
    ASSERT_EQ(r.exit_code, 0) << r.err.constData();
    std::vector<std::string> lines = station_lines(r.out);
    // A duration of 0 still writes the launch second: the GGA sentence first, the APRS report
    // last.
    ASSERT_EQ(lines.size(), 3u);
    // The position starts at character 17, after the header and the time; its 24 characters are
    // both coordinates with their letters and commas.
    EXPECT_EQ(lines[0].substr(17, 24), c.gga_position);
    EXPECT_NE(lines[2].find(c.aprs_position), std::string::npos) << lines[2];
    EXPECT_NEAR(fixes_of(lines)[0].alt, std::stod(c.alt), 6);
  }
  // At about 5 m/s the climb to 12000 m takes some 2400 s, so 4000 s leaves ample time for the
  // burst to show as the maximum.
  SimRun low = run_sim_to_file(args({"--speed", "0", "--duration", "4000", "--burst", "12000"}));
  const std::vector<Fix> f = fixes_of(station_lines(low.out));
  const double top = std::max_element(f.begin(), f.end(), [](const Fix& a, const Fix& b) { return a.alt < b.alt; })->alt;
  EXPECT_NEAR(top, 12000, 30);
}

TEST(SimDownlink, SeedMakesTheFlightRepeatable) {
  const QStringList base = args({"--speed", "0", "--duration", "120", "--utc", "120000"});
  SimRun a = run_sim_to_file(QStringList(base) << QStringLiteral("--seed") << QStringLiteral("11"));
  SimRun b = run_sim_to_file(QStringList(base) << QStringLiteral("--seed") << QStringLiteral("11"));
  SimRun c = run_sim_to_file(QStringList(base) << QStringLiteral("--seed") << QStringLiteral("12"));
  // Two runs that wrote nothing would also compare equal, so the output must hold something first.
  EXPECT_FALSE(a.out.empty());
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(a.out, c.out);
}

TEST(SimDownlink, NoiseGivesLinesTheDecodersRefuseOrReadWhole) {
  const QStringList base = args({"--speed", "0", "--duration", "1200", "--seed", "5", "--utc", "093000"});
  SimRun clean = run_sim_to_file(base);
  SimRun noisy = run_sim_to_file(QStringList(base) << QStringLiteral("--noise") << QStringLiteral("0.3"));
  ASSERT_EQ(noisy.exit_code, 0);
  const std::vector<std::string> clean_lines = station_lines(clean.out);
  // The clean run of the same seed is the reference: a noisy line counts as whole when its exact
  // text occurs anywhere in that run.
  const std::set<std::string> intact(clean_lines.begin(), clean_lines.end());

  int damaged = 0, refused_gga = 0, refused_tlm = 0, refused_aprs = 0, flipped_but_read = 0;
  // One group for the entire stream, unlike the new one per line in the first test, so a damaged
  // fix that gets through acts on those after it.
  gps::FixGroup fixes;
  const std::vector<std::string> lines = station_lines(noisy.out);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);  // the sweep stops at the first line that fails
    const bool whole = intact.count(line) > 0;
    if (!whole) ++damaged;
    Decoded d = decode_line(line);
    if (d.state.flag_TLM) {
      if (!d.telemetry) {
        ++refused_tlm;
      } else {
        for (int raw : d.telemetry->raw) {
          ASSERT_GE(raw, 0);
          ASSERT_LE(raw, 4095);
        }
        // Noise that turns one digit into another leaves a valid frame with a wrong value. The
        // decoder cannot tell, so this is counted and not treated as a failure.
        if (!whole) ++flipped_but_read;
      }
    }
    if (d.state.flag_GPGGA) {
      // The whole chain of a fix, as the window runs it, on every line.
      const vorn::station::GgaEnd end = gga_end(fixes, line, d.state.debut_GPGGA);
      if (end == vorn::station::GgaEnd::Rejected) ++refused_gga;
      if (end == vorn::station::GgaEnd::Complete) {
        ASSERT_TRUE(std::isfinite(fixes.lat_point_courant) && std::isfinite(fixes.long_point_courant)) << line;
        ASSERT_TRUE(std::isfinite(fixes.distance_totale_parcourue)) << line;
      }
    }
    if (d.state.flag_APRS) {
      if (d.aprs.outcome == vorn::AprsOutcome::NotAReport) {
        ++refused_aprs;
      } else if (d.aprs.outcome == vorn::AprsOutcome::Position) {
        // 999 and 999999 are the most that the three digits of a course and the six digits of an
        // altitude can hold.
        ASSERT_LE(d.aprs.course, 999);
        ASSERT_LE(d.aprs.altitude_ft, 999999);
      }
    }
  }
  // About three lines in ten are hit; whole lines still make most of the stream.
  const double share = static_cast<double>(damaged) / static_cast<double>(lines.size());
  EXPECT_GT(share, 0.2);
  EXPECT_LT(share, 0.4);
  // The 1201 seconds bring 1201 GGA and 1201 telemetry lines but only 41 reports, hence the much
  // lower bar for refused APRS.
  EXPECT_GT(refused_gga, 50);
  EXPECT_GT(refused_tlm, 50);
  EXPECT_GT(refused_aprs, 0);
  EXPECT_GT(flipped_but_read, 0) << "some flips land in a digit and still read as a frame";
  EXPECT_GT(fixes.nb_trames_GPGGA_valides, 600);
}

TEST(SimOptions, LinesDurationHelpAndErrors) {
  SimRun lines = run_sim_to_file(args({"--speed", "0", "--lines", "7"}));
  EXPECT_EQ(station_lines(lines.out).size(), 7u);
  SimRun dur = run_sim_to_file(args({"--speed", "0", "--duration", "59"}));
  EXPECT_EQ(station_lines(dur.out).size(), 60u * 2 + 2);  // two APRS reports: at 0 and 30 s

  struct Case {
    QStringList argv;
    int exit_code;
    const char* says;
  };
  const Case cases[] = {
      {args({"--help"}), 0, "--noise RATE"},
      {args({"--noise", "2"}), 2, "--noise"},
      {args({"--speed"}), 2, "--speed needs a value"},
      {args({"--utc", "256000"}), 2, "--utc"},
      {args({"--lat", "north"}), 2, "--lat"},
      {args({"--bogus"}), 2, "unknown option --bogus"},
      {args({"--callsign", "A!B"}), 2, "--callsign"},
  };
  for (const Case& c : cases) {
    QProcess p;
    p.start(QStringLiteral(VORN_SIM_BINARY), c.argv);
    ASSERT_TRUE(p.waitForFinished(kHangMs));
    EXPECT_EQ(p.exitCode(), c.exit_code) << c.says;
    const QByteArray all = p.readAllStandardOutput() + p.readAllStandardError();
    EXPECT_TRUE(all.contains(c.says)) << all.constData();
  }
}

}  // namespace
