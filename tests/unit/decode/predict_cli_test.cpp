// vorn-decode --predict: the CSV of the predictions along a journal of a
// flight whose landing is known, the [prediction] settings it reads, and the
// prediction added to the GPX and KML outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "station/landing_uncertainty.h"
#include "station/prediction_settings.h"
#include "tests/support/synthetic_flight.h"
#include "tests/unit/decode/decode_run_fixture.h"
#include "text/ansi.h"

namespace vorn::testing {
namespace {

// Ten in the morning as seconds of the day, 36000. Flight times count from 0 and are shifted by
// this, both in the journal lines and in the expected values.
constexpr double kUtc0 = 10 * 3600.0;

// Rounds to the whole second, then splits it by integer division: 39000 gives 39000 / 3600 = 10,
// 650 % 60 = 50 and 0, so "10:50:00". The tests use the result as a key into the journal_time
// column, so it must match that column's text exactly.
std::string hms(double utc) {
  const long s = std::lround(std::fmod(utc, 86400.0));
  char b[64];
  std::snprintf(b, sizeof b, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return b;
}

// The journal of the reference flight, a fix every 5 s, and three minutes on the ground after it.
const std::string& flight_journal() {
  // Built on the first call and kept, so the tests of this program all decode the same bytes.
  static const std::string text = [] {
    const test::SyntheticFlight f = test::make_flight();
    std::string j;
    auto add = [&](double t, double lat, double lon, double alt) {
      // The same instant goes in twice, as the station's clock at the line start and as the UTC
      // time inside the sentence.
      j += hms(kUtc0 + t) + " " + test::gga_sentence(kUtc0 + t, lat, lon, alt) + "\r\n";
    };
    for (const test::TruthSample& s : test::fixes_of(f, 5)) add(s.t, s.latitude, s.longitude, s.altitude);
    const double end = f.samples.back().t;
    // Starts one step after the last sample to keep the 5 s spacing: 36 fixes that no longer move,
    // at a constant 150 m.
    for (double t = end + 5; t <= end + 180; t += 5) add(t, f.landing_latitude, f.landing_longitude, 150.0);
    return j;
  }();
  return text;
}

// Splits at every comma, with no notion of quotes, and keeps the header as row 0. An empty last
// cell is dropped ("a,b," gives two cells), so a row's size also tells whether its last column is
// filled.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::string cell;
    for (std::istringstream l(line); std::getline(l, cell, ',');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

using PredictCli = DecodeRun;

TEST_F(PredictCli, OneRowPerFixAndKindAndTheLastDescentRowsLandWhereTheFlightDid) {
  const test::SyntheticFlight f = test::make_flight();
  ASSERT_EQ(run({"--predict", "-q", file("flight.1", flight_journal())}), 0) << err_.str();
  const auto rows = csv_rows(out_.str());
  ASSERT_GT(rows.size(), 100u);
  EXPECT_EQ(out_.str().substr(0, out_.str().find('\n')),
            "journal_time,utc_seconds,altitude_m,phase,kind,landing_latitude,landing_longitude,time_to_landing_s,"
            "v0_m_s,uncertainty_m");
  std::map<std::string, int> kinds;
  std::map<std::string, std::set<std::string>> kinds_at;  // journal time -> kinds
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 10u) << i;
    ++kinds[rows[i][4]];
    kinds_at[rows[i][0]].insert(rows[i][4]);
    if (rows[i][3] == "ascent") EXPECT_TRUE(rows[i][4] == "burst_now" || rows[i][4] == "burst_at");
    if (rows[i][3] == "descent") EXPECT_EQ(rows[i][4], "descent");
  }
  EXPECT_GT(kinds["burst_now"], 1000);
  EXPECT_GT(kinds["burst_at"], 1000);
  EXPECT_GT(kinds["descent"], 400);
  // At a fix of the ascent both kinds, once each.
  const std::string mid_ascent = hms(kUtc0 + 3000);
  EXPECT_EQ(kinds_at[mid_ascent], (std::set<std::string>{"burst_now", "burst_at"}));
  // The row of a fix at 3 km on the way down.
  const std::vector<std::string>* low = nullptr;
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (rows[i][4] == "descent" && std::stod(rows[i][2]) < 3000) {
      low = &rows[i];
      break;
    }
  ASSERT_NE(low, nullptr);
  EXPECT_LT(test::distance_m(std::stod((*low)[5]), std::stod((*low)[6]), f.landing_latitude, f.landing_longitude),
            50.0);
  EXPECT_NEAR(std::stod((*low)[8]), 5.0, 0.05);
  EXPECT_NEAR(std::stod((*low)[1]) + std::stod((*low)[7]), kUtc0 + f.landing_t, 0.01 * 400);
  // The last column, the radius of the real flights' errors at that height above the pad.
  EXPECT_EQ(std::stod((*low)[9]),
            std::round(station::landing_uncertainty_m(station::PredictionKind::Descent,
                                                       std::stod((*low)[2]) - test::SyntheticFlightParams{}.ground_m)));
}

TEST_F(PredictCli, SettingsAreReadAndABadValueIsNamedAndLeftAtItsDefault) {
  const std::string journal = file("flight.1", flight_journal());
  ASSERT_EQ(run({"--predict", "-q", journal}), 0);
  const auto plain = csv_rows(out_.str());
  // The [alarms] section holds a key of the same name, with a valid 9: it must not stand in for
  // the unreadable one of [prediction].
  const std::string settings =
      file("vorn-station.ini", "[alarms]\ndescent_rate=9\n[prediction]\ndescent_rate=abc\nburst_altitude=20000\n");
  // A bad value is only reported: the status stays 0 and the predictions are still written.
  ASSERT_EQ(run({"--predict", "-q", "--settings", settings, journal}), 0);
  EXPECT_NE(err_.str().find("[prediction] descent_rate=\"abc\": une vitesse en m/s"), std::string::npos)
      << err_.str();
  // By fix and kind: "burst at" rises to 20 km now (and stops above it), "burst now" keeps 5 m/s.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> before, after;
  // Keyed by time and kind, not by position, since the second run has fewer rows and the row
  // numbers shift.
  for (std::size_t i = 1; i < plain.size(); ++i) before[{plain[i][0], plain[i][4]}] = plain[i];
  for (const auto& row : csv_rows(out_.str())) after[{row[0], row[4]}] = row;
  int compared = 0;
  for (const auto& [key, row] : before) {
    // Cell for cell the same, so neither "abc" nor the alarm's 9 reached the descent rate. A
    // missing row makes at() throw, which fails the test.
    if (key.second == "burst_now" || key.second == "descent") EXPECT_EQ(after.at(key), row);
    if (key.second != "burst_at") continue;
    if (std::stod(row[2]) >= 20000) {
      EXPECT_FALSE(after.count(key)) << key.first;
    } else {
      // A burst at a lower ceiling shortens the climb left, so the landing comes sooner.
      EXPECT_LT(std::stod(after.at(key)[7]), std::stod(row[7])) << key.first;
      ++compared;
    }
  }
  // Keeps the loop from passing without having compared any "burst_at" row.
  EXPECT_GT(compared, 500);
}

TEST_F(PredictCli, TheTrackOutputsCarryThePredictionOnlyWhenAsked) {
  const std::string journal = file("flight.1", flight_journal());
  ASSERT_EQ(run({"--format", "kml", "-q", journal}), 0);
  const std::string plain_kml = out_.str();
  ASSERT_EQ(run({"--format", "kml", "--predict", "-q", journal}), 0);
  const std::string kml = out_.str();
  EXPECT_EQ(plain_kml.find("Atterrissage"), std::string::npos);
  EXPECT_NE(kml.find(vcl::latin1_to_utf8(vcl::ansi(u8"<name>Dernière position</name>"))), std::string::npos);
  // The flight landed: the landing, and no prediction left after it.
  EXPECT_NE(kml.find("<name>Atterrissage</name>"), std::string::npos);
  EXPECT_EQ(kml.find(vcl::latin1_to_utf8(vcl::ansi(u8"<name>Trajectoire prévue</name>"))), std::string::npos);
  // Everything else as without --predict.
  EXPECT_EQ(kml.substr(0, kml.find("</LineString>")), plain_kml.substr(0, plain_kml.find("</LineString>")));

  ASSERT_EQ(run({"--format", "gpx", "-q", journal}), 0);
  const std::string plain_gpx = out_.str();
  EXPECT_EQ(plain_gpx.find("<wpt"), std::string::npos);
  ASSERT_EQ(run({"--format", "gpx", "--predict", "-q", journal}), 0);
  const std::string gpx = out_.str();
  // Waypoints first, then the track as without --predict.
  const auto wpt = gpx.find("<wpt"), trk = gpx.find("<trk>");
  // find() gives npos, the largest value, when nothing is found; a missing track would then pass
  // the order check below.
  ASSERT_NE(wpt, std::string::npos);
  ASSERT_NE(trk, std::string::npos);
  EXPECT_LT(wpt, trk);
  // The track's text up to its closing tag, to be found unchanged in the other output.
  const std::string plain_track = plain_gpx.substr(plain_gpx.find("<trk>"), plain_gpx.find("</trk>") - plain_gpx.find("<trk>"));
  EXPECT_NE(gpx.find(plain_track), std::string::npos);
}

TEST_F(PredictCli, PredictionsOfAFlightStillRisingHaveAPath) {
  // The first hour only: the last outlook is "burst now" and "burst at".
  const std::string all = flight_journal();
  std::string first_hour;
  std::istringstream in(all);
  // Stops at the line of 11:01:00 (36000 + 3660 s). getline takes off the LF but leaves the CR, so
  // adding "\n" restores the line end.
  for (std::string line; std::getline(in, line) && line.compare(0, 8, hms(kUtc0 + 3660)) != 0;) first_hour += line + "\n";
  ASSERT_EQ(run({"--format", "gpx", "--predict", "-q", file("rising.1", first_hour)}), 0);
  const std::string gpx = out_.str();
  EXPECT_NE(gpx.find(vcl::latin1_to_utf8(vcl::ansi(u8"<name>Atterrissage prévu (éclatement maintenant)</name>"))),
            std::string::npos);
  EXPECT_NE(gpx.find(vcl::latin1_to_utf8(vcl::ansi(u8"<name>Atterrissage prévu (éclatement au plafond réglé)</name>"))),
            std::string::npos);
  // The predicted path is a route with times, between the waypoints and the track.
  const auto route = gpx.find("<rte>");
  ASSERT_NE(route, std::string::npos);
  // rfind takes the last waypoint, so all of them stand before the route; with none at all, npos
  // fails the check.
  EXPECT_LT(gpx.rfind("<wpt"), route);
  EXPECT_LT(route, gpx.find("<trk>"));
  EXPECT_NE(gpx.find("<rtept", route), std::string::npos);
  EXPECT_LT(gpx.find("<time>", route), gpx.find("</rte>"));
  EXPECT_EQ(gpx.find("<name>Atterrissage</name>"), std::string::npos);
  ASSERT_EQ(run({"--format", "kml", "--predict", "-q", (dir_ / "rising.1").string()}), 0);
  EXPECT_NE(out_.str().find(vcl::latin1_to_utf8(vcl::ansi(u8"<name>Trajectoire prévue</name>"))), std::string::npos);
}

TEST_F(PredictCli, OptionsThatDoNotGoTogether) {
  const std::string journal = file("flight.1", "");
  EXPECT_EQ(run({"--predict", "--format", "csv", journal}), 2);
  EXPECT_EQ(run({"--predict", "--summary", journal}), 2);
  EXPECT_EQ(run({"--settings", journal, journal}), 2);
  EXPECT_EQ(run({"--predict", "--settings", (dir_ / "absent.ini").string(), journal}), 2);
  // An empty journal: the header alone.
  EXPECT_EQ(run({"--predict", "-q", journal}), 0);
  EXPECT_EQ(out_.str(), "journal_time,utc_seconds,altitude_m,phase,kind,landing_latitude,landing_longitude,"
                        "time_to_landing_s,v0_m_s,uncertainty_m\n");
}

}  // namespace
// The reference flight falls at 5 m/s at sea level under the square-root
// law: --calibrate finds that law again, as a [prediction] body and nothing else.
TEST_F(PredictCli, CalibrateFindsTheLawTheFlightFellByAndPrintsOnlyItsKeys) {
  const std::string a = file("flight.1", flight_journal()), b = file("flight.2", flight_journal());
  ASSERT_EQ(run({"--calibrate", "--settings", file("s.ini", "[prediction]\ndescent_rate=7\n"), a, b}), 0) << err_.str();
  std::istringstream lines(out_.str());
  std::map<std::string, double> keys;
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    ASSERT_NE(eq, std::string::npos) << line;
    keys[line.substr(0, eq)] = std::stod(line.substr(eq + 1));
  }
  ASSERT_EQ(keys.size(), 2u) << out_.str();
  // The data, not the 7 set (the last rates, over the touchdown, a little low).
  EXPECT_NEAR(keys["descent_rate"], 5.0, 0.15);
  EXPECT_NEAR(keys["descent_exponent"], 0.5, 0.02);
  // The report names each flight.
  EXPECT_NE(err_.str().find("flight.1"), std::string::npos);
  EXPECT_NE(err_.str().find("flight.2"), std::string::npos);
  // What it prints is read back by --predict --settings.
  const station::PredictionSettings read = station::prediction_settings_from_ini("[prediction]\n" + out_.str());
  EXPECT_TRUE(read.errors.empty());
  EXPECT_NEAR(read.descent_exponent, keys["descent_exponent"], 1e-9);
}

TEST_F(PredictCli, CalibrateWithoutADescentPrintsNothingAndFails) {
  std::string pad;
  for (int i = 0; i < 100; ++i) pad += hms(kUtc0 + i) + " " + test::gga_sentence(kUtc0 + i, 45.0, 5.0, 300.0) + "\r\n";
  EXPECT_EQ(run({"--calibrate", file("pad.1", pad)}), 1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_NE(err_.str().find("no descent"), std::string::npos);
  EXPECT_EQ(run({"--calibrate", "--format", "gpx", file("pad.1", pad)}), 2);
}

}  // namespace vorn::testing
