// The one rule of accepted positions: each kind of damaged or impossible
// position refused and counted by its reason, a run of agreeing refused
// positions becoming the track, and which APRS source is the payload
// (named by the settings, recognised on the GGA track, or the one that
// flies), the others kept apart.
#include "station/accepted_positions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "station/station_core.h"
#include "tests/support/case_print.h"
#include "tests/support/real_flights.h"

namespace {

using vorn::station::AcceptedPosition;
using vorn::station::AcceptedPositions;
using vorn::station::PayloadKnown;
using vorn::station::PositionSource;
using vorn::station::Refusal;
namespace t = vorn::testing;

constexpr double kUtc0 = 36000;  // 10:00:00

// A GGA sentence of a fix (degrees, metres), its checksum right unless told.
std::string gga(double utc, double lat, double lon, const std::string& alt, bool right_sum = true) {
  const std::string hhmmss = t::hms(utc);
  const std::string body = "GPGGA," + hhmmss.substr(0, 2) + hhmmss.substr(3, 2) + hhmmss.substr(6, 2) + ".00," +
                           t::nmea_angle(lat, 2) + "," + (lat < 0 ? "S" : "N") + "," + t::nmea_angle(lon, 3) + "," +
                           (lon < 0 ? "W" : "E") + ",1,08,1.0," + alt + ",M,47.3,M,,";
  return "$" + body + "*" + (right_sum ? t::nmea_sum(body) : std::string("00"));
}
std::string gga(double utc, double lat, double lon, double alt) {
  char a[32];
  std::snprintf(a, sizeof a, "%.1f", alt);
  return gga(utc, lat, lon, a);
}

// An APRS report of `source` (the balloon symbol the station decodes).
std::string aprs(const std::string& source, double lat, double lon, double alt_m) {
  char b[128];
  std::snprintf(b, sizeof b, "%s>APRS,WIDE2-1:!%02d%05.2fN/%03d%05.2fEO090/010/A=%06ld", source.c_str(),
                static_cast<int>(lat), (lat - std::floor(lat)) * 60, static_cast<int>(lon),
                (lon - std::floor(lon)) * 60, std::lround(alt_m / 0.3048));
  return b;
}

struct Collect : vorn::station::PositionListener {
  void position(const AcceptedPosition& p) override { got.push_back(p); }
  std::vector<AcceptedPosition> got;
};

// The lines replayed through a core into the accepted positions, each at its journal time.
struct Stream {
  explicit Stream(const vorn::station::PayloadSettings& payload = {}) : accepted(&collect, payload) {
    core.subscribe(accepted);
    core.replay_started();
  }
  void line(double journal_utc, const std::string& text) { core.line_replayed(t::hms(journal_utc) + " " + text); }
  vorn::station::StationCore core;
  Collect collect;
  AcceptedPositions accepted;
};

struct BadFix {
  const char* name;
  std::string line;  // at 10:01:00, between good fixes a second apart
  Refusal reason;
};
void PrintTo(const BadFix& c, std::ostream* os) { vorn::testing::CasePrint(os, c.name)("line", c.line); }

TEST(AcceptedPositions, EachBadPositionIsRefusedForItsReasonAndChangesNothing) {
  const double t = kUtc0 + 60;
  std::string no_sum = gga(t, 45, 5, 150.0);
  no_sum.resize(no_sum.size() - 3);
  const BadFix cases[] = {
      {"wrong checksum", gga(t, 45, 5, "150.0", false), Refusal::Checksum},
      {"no checksum", no_sum, Refusal::Checksum},
      {"an altitude no balloon reaches", gga(t, 45, 5, 70000.0), Refusal::Altitude},
      {"below any ground", gga(t, 45, 5, -900.0), Refusal::Altitude},
      {"the receiver's empty position", gga(t, 0, 0, 150.0), Refusal::ZeroPosition},
      {"1,100 km away (two damaged characters, checksum right)", gga(t, 35, 5, 150.0), Refusal::Jump},
      {"500 m up in a second", gga(t, 45, 5, 650.0), Refusal::Jump},
      {"a time before the last", gga(t - 30, 45, 5, 150.0), Refusal::Time},
      {"a time 40 s ahead of the journal's", gga(t + 40, 45, 5, 150.0), Refusal::Time},
      {"an altitude that is no number", gga(t, 45, 5, "1x0.0"), Refusal::NoAltitude},
  };
  for (const BadFix& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    Stream s;
    for (int i = 0; i < 60; ++i) s.line(kUtc0 + i, gga(kUtc0 + i, 45, 5, 150.0));
    s.line(t, c.line);
    for (int i = 61; i < 70; ++i) s.line(kUtc0 + i, gga(kUtc0 + i, 45, 5, 150.0));
    EXPECT_EQ(s.accepted.accepted(), 69);
    EXPECT_EQ(s.accepted.refusals()[c.reason], 1);
    EXPECT_EQ(s.accepted.refusals().total(), 1);
    for (const AcceptedPosition& p : s.collect.got) EXPECT_EQ(p.altitude, 150.0);
  }
}

// Ten refused positions that agree with each other become the track; nine
// do not, and a run of empty positions never does.
TEST(AcceptedPositions, ARunOfAgreeingRefusedPositionsBecomesTheTrack) {
  for (const int run : {9, 10}) {
    SCOPED_TRACE(run);
    Stream s;
    for (int i = 0; i < 30; ++i) s.line(kUtc0 + i, gga(kUtc0 + i, 45, 5, 150.0));
    for (int i = 30; i < 30 + run; ++i) s.line(kUtc0 + i, gga(kUtc0 + i, 46, 5, 150.0));  // 111 km north
    for (int i = 40; i < 45; ++i) s.line(kUtc0 + i, gga(kUtc0 + i, 45, 5, 150.0));
    const auto& got = s.collect.got;
    if (run == 9) {
      EXPECT_EQ(got.size(), 35u);
      EXPECT_EQ(got.back().latitude, 45);
      EXPECT_EQ(s.accepted.refusals()[Refusal::Jump], 9);
    } else {
      // The tenth became the track; the old place is then the jump.
      ASSERT_EQ(got.size(), 31u);
      EXPECT_TRUE(got.back().new_track);
      EXPECT_NEAR(got.back().latitude, 46, 1e-9);
      EXPECT_EQ(s.accepted.refusals()[Refusal::Jump], 9 + 5);
    }
  }
  Stream zeros;
  for (int i = 0; i < 10; ++i) zeros.line(kUtc0 + i, gga(kUtc0 + i, 45, 5, 150.0));
  for (int i = 10; i < 60; ++i) zeros.line(kUtc0 + i, gga(kUtc0 + i, 0, 0, 0.0));
  EXPECT_EQ(zeros.accepted.accepted(), 10);
  EXPECT_EQ(zeros.accepted.refusals()[Refusal::ZeroPosition], 50);
}

// Which APRS source is the payload, and what is done with the others.
TEST(PayloadIdentity, NamedByTheSettings) {
  vorn::station::PayloadSettings named = vorn::station::payload_settings(std::string("f4abc-11, F4ABC-12"));
  ASSERT_EQ(named.callsigns, (std::vector<std::string>{"F4ABC-11", "F4ABC-12"}));
  Stream s(named);
  EXPECT_EQ(s.accepted.payload().text(), "charge utile: F4ABC-11 (r\xE9glage), pas encore entendue");
  s.line(kUtc0, aprs("K0XYZ-11", 39.5, -104.0 + 360, 12000));  // someone else, wherever it is
  s.line(kUtc0 + 30, aprs("F4ABC-12", 45.0, 5.0, 3000));
  s.line(kUtc0 + 60, aprs("F4ABC-12", 45.01, 5.01, 3300));
  ASSERT_EQ(s.collect.got.size(), 2u);
  EXPECT_EQ(s.collect.got[0].source, PositionSource::Aprs);
  EXPECT_EQ(s.accepted.payload().callsign(), "F4ABC-12");
  ASSERT_EQ(s.accepted.others().list().size(), 1u);
  EXPECT_EQ(s.accepted.others().list()[0].callsign, "K0XYZ-11");
  EXPECT_EQ(s.accepted.other_reports(), 1);
  // While GGA fixes come, the payload's APRS positions add nothing to the track.
  s.line(kUtc0 + 90, gga(kUtc0 + 90, 45.02, 5.02, 3600.0));
  s.line(kUtc0 + 100, aprs("F4ABC-12", 45.02, 5.02, 3650));
  EXPECT_EQ(s.collect.got.size(), 3u);
  EXPECT_EQ(s.collect.got.back().source, PositionSource::Gga);
}

TEST(PayloadIdentity, RecognisedOnTheGgaTrack) {
  Stream s;
  for (int i = 0; i < 30; ++i) s.line(kUtc0 + i, gga(kUtc0 + i, 45.0 + i * 1e-4, 5, 1000.0 + 5 * i));
  s.line(kUtc0 + 30, aprs("F1CAR-9", 45.0, 5.2, 200));       // a car 16 km away
  s.line(kUtc0 + 31, aprs("F1BAL-11", 45.003, 5.0, 1150));   // on the track
  s.line(kUtc0 + 32, aprs("F1CAR-9", 45.003, 5.0, 1150));    // too late: the payload is known
  EXPECT_EQ(s.accepted.payload().known(), PayloadKnown::Recognised);
  EXPECT_EQ(s.accepted.payload().text(), "charge utile: F1BAL-11 (reconnue)");
  ASSERT_EQ(s.accepted.others().list().size(), 1u);
  EXPECT_EQ(s.accepted.others().list()[0].callsign, "F1CAR-9");
  EXPECT_EQ(s.accepted.others().list()[0].reports, 2);
}

struct Beacons {
  const char* name;
  std::vector<std::pair<std::string, double>> climbs;  // source and its climb in m/s, each reporting every 30 s
  PayloadKnown known;
  const char* callsign;
};
void PrintTo(const Beacons& c, std::ostream* os) { vorn::testing::CasePrint(os, c.name); }

// Without GGA: the one source that flies, none while several could be it.
TEST(PayloadIdentity, WithoutGgaTheOneSourceThatFlies) {
  const Beacons cases[] = {
      {"one balloon and a car", {{"F1CAR-9", 0.0}, {"F1BAL-11", 5.0}}, PayloadKnown::Moving, "F1BAL-11"},
      {"a car alone", {{"F1CAR-9", 0.5}}, PayloadKnown::Unknown, ""},
      {"a falling payload", {{"F1BAL-11", -7.0}}, PayloadKnown::Moving, "F1BAL-11"},
      {"two balloons", {{"F1BAL-11", 5.0}, {"F1OTH-11", 4.0}}, PayloadKnown::Ambiguous, ""},
  };
  for (const Beacons& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    Stream s;
    for (int k = 0; k < 5; ++k)
      for (std::size_t j = 0; j < c.climbs.size(); ++j)
        s.line(kUtc0 + 30 * k + static_cast<double>(j),
               aprs(c.climbs[j].first, 45.0 + 0.01 * k, 5.0 + j, 20000 + c.climbs[j].second * 30 * k));
    EXPECT_EQ(s.accepted.payload().known(), c.known);
    EXPECT_EQ(s.accepted.payload().callsign(), c.callsign);
    if (c.known != PayloadKnown::Moving) {
      EXPECT_TRUE(s.collect.got.empty());
    }
  }
  Stream two;
  for (int k = 0; k < 5; ++k) {
    two.line(kUtc0 + 30 * k, aprs("F1BAL-11", 45, 5, 20000 + 150.0 * k));
    two.line(kUtc0 + 30 * k + 1, aprs("F1OTH-11", 45, 6, 20000 + 120.0 * k));
  }
  EXPECT_EQ(two.accepted.payload().text(),
            "charge utile inconnue: plusieurs \xE9metteurs volent, r\xE9glez [payload] callsign");
}

TEST(PayloadIdentity, SettingsThatCannotBeTaken) {
  for (const char* text : {"F4ABC-11,,F4ABC-12", "F4ABC-11;F4ABC-12", "TOOLONGCALL-11"}) {
    SCOPED_TRACE(text);
    const vorn::station::PayloadSettings s = vorn::station::payload_settings(std::string(text));
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_NE(s.errors[0].find("[payload] callsign="), std::string::npos) << s.errors[0];
  }
  const auto from_file = vorn::station::payload_settings_from_ini("[prediction]\ncallsign=X\n[payload]\r\ncallsign = F4ABC-11\r\n");
  EXPECT_EQ(from_file.callsigns, (std::vector<std::string>{"F4ABC-11"}));
}

}  // namespace
