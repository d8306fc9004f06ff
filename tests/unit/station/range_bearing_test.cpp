// The station's own position from its settings and from gpsd's fixes, and
// the range, bearing and elevation from it to the last accepted fix, as the
// station core's stream gives them.
#include "station/range_bearing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "station/station_core.h"
#include "tests/support/case_print.h"
#include "tests/unit/station/nmea_lines.h"

namespace vorn::station {
namespace {

using namespace std::chrono_literals;
using vorn::testing::all_digits;
using vorn::testing::gga_line;

// The launch site and the balloon 40 km north-east and 30 km up, with the
// figures of GeodSolve (range, bearing) and CartConvert (elevation, slant
// range), as in tests/unit/geo.
constexpr double kStationLat = 43.70, kStationLon = -0.25, kStationAlt = 100;
constexpr double kBalloonLat = 43.95, kBalloonLon = 0.10;
constexpr double kRange = 39550.547744854, kBearing = 45.26546822340537;
// The figures include the curve of the earth. On a flat one, 29900 m of height over 39551 m of
// range would give about 37.09 degrees and 49581 m, far outside the tolerances used below.
constexpr double kElevation = 36.846380681639, kSlant = 49655.148857315;

// Keys left out of the map read as nullopt, while a key with an empty text reads as that text. The
// "empty texts" case depends on the difference: the latter is an error, the former is not.
OwnPositionSettings settings_of(const std::map<std::string, std::string>& keys) {
  return own_position_settings([&](std::string_view key) -> std::optional<std::string> {
    const auto i = keys.find(std::string(key));
    if (i == keys.end()) return std::nullopt;
    return i->second;
  });
}

// Passing nullopt gives a station with coordinates but no altitude. The source is left at its
// default, which is the fixed one.
OwnPositionSettings fixed_station(std::optional<double> altitude = kStationAlt) {
  OwnPositionSettings s;
  s.latitude_deg = kStationLat;
  s.longitude_deg = kStationLon;
  s.altitude_m = altitude;
  return s;
}

// A station core with the range and bearing subscribed.
struct Stream {
  // The range and bearing read the position through the object given here, not a copy: tests
  // change it after this constructor and see the change in the next snapshot. It must therefore be
  // declared before the stream, to outlive it.
  explicit Stream(const OwnPosition& own) : rb(own) { core.subscribe(rb); }
  void link(std::string line, const char* time = "10:15:30") { core.line_received(line, time); }
  StationCore core;
  RangeBearing rb;
};

TEST(OwnPositionSettings, TheKeysOfTheStationGroup) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> keys;
    OwnPositionSource source;
    // Empty means not set or refused, and is not the same as 0, which is a valid coordinate.
    std::optional<double> lat, lon, alt;
    std::string host;
    int port;
    // The messages come in the order source, latitude, longitude, altitude, gpsd, whatever the
    // order of the map.
    std::vector<std::string> errors;
  };
  // For the address, "[::1]:3000" gives host "::1" and port 3000, and "localhost" alone keeps port
  // 2947. "::1:2947" is refused because nothing tells where the host ends. A refused address
  // leaves both host and port at their defaults.
  const Case cases[] = {
      {"nothing set", {}, OwnPositionSource::Fixed, {}, {}, {}, "127.0.0.1", 2947, {}},
      {"fixed, all three",
       {{"source", "fixe"}, {"latitude", "43.7012"}, {"longitude", "-0.2519"}, {"altitude", "95"}},
       OwnPositionSource::Fixed, 43.7012, -0.2519, 95, "127.0.0.1", 2947, {}},
      {"blanks and a plus sign", {{"latitude", " +43.5 "}, {"longitude", "\t-1.25"}, {"altitude", "-2.5"}},
       OwnPositionSource::Fixed, 43.5, -1.25, -2.5, "127.0.0.1", 2947, {}},
      {"gpsd with its address", {{"source", "gpsd"}, {"gpsd", "127.0.0.1:12947"}}, OwnPositionSource::Gpsd, {}, {},
       {}, "127.0.0.1", 12947, {}},
      {"gpsd, IPv6 and host alone", {{"source", "gpsd"}, {"gpsd", "[::1]:3000"}}, OwnPositionSource::Gpsd, {}, {},
       {}, "::1", 3000, {}},
      {"host without a port", {{"gpsd", "localhost"}}, OwnPositionSource::Fixed, {}, {}, {}, "localhost", 2947, {}},
      {"bad values are named and left out",
       {{"source", "GPS"}, {"latitude", "91"}, {"longitude", "2,35"}, {"altitude", "haut"}, {"gpsd", "hote:0"}},
       OwnPositionSource::Fixed, {}, {}, {}, "127.0.0.1", 2947,
       {"[station] source=\"GPS\": \"fixe\" ou \"gpsd\" est attendu",
        "[station] latitude=\"91\": un nombre de degrés entre -90 et 90 est attendu",
        "[station] longitude=\"2,35\": un nombre de degrés entre -180 et 180 est attendu",
        "[station] altitude=\"haut\": un nombre de mètres entre -20000 et 20000 est attendu",
        "[station] gpsd=\"hote:0\": une adresse et un port (127.0.0.1:2947) sont attendus"}},
      {"empty texts", {{"latitude", ""}, {"gpsd", ":2947"}, {"source", ""}}, OwnPositionSource::Fixed, {}, {}, {},
       "127.0.0.1", 2947,
       {"[station] source=\"\": \"fixe\" ou \"gpsd\" est attendu",
        "[station] latitude=\"\": un nombre de degrés entre -90 et 90 est attendu",
        "[station] gpsd=\":2947\": une adresse et un port (127.0.0.1:2947) sont attendus"}},
      {"an IPv6 address without brackets", {{"gpsd", "::1:2947"}}, OwnPositionSource::Fixed, {}, {}, {},
       "127.0.0.1", 2947, {"[station] gpsd=\"::1:2947\": une adresse et un port (127.0.0.1:2947) sont attendus"}},
      {"numbers of another notation", {{"latitude", "4.37e1"}, {"longitude", "nan"}}, OwnPositionSource::Fixed, {},
       {}, {}, "127.0.0.1", 2947,
       {"[station] latitude=\"4.37e1\": un nombre de degrés entre -90 et 90 est attendu",
        "[station] longitude=\"nan\": un nombre de degrés entre -180 et 180 est attendu"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OwnPositionSettings s = settings_of(c.keys);
    EXPECT_EQ(s.source, c.source);
    EXPECT_EQ(s.latitude_deg, c.lat);
    EXPECT_EQ(s.longitude_deg, c.lon);
    EXPECT_EQ(s.altitude_m, c.alt);
    EXPECT_EQ(s.gpsd_host, c.host);
    EXPECT_EQ(s.gpsd_port, c.port);
    // The whole list is compared, so a message too many fails the case as well as a missing one.
    EXPECT_EQ(s.errors, c.errors);
  }
}

TEST(RangeBearing, FromAFixedStationToTheLastFix) {
  const OwnPosition own(fixed_station());
  Stream st(own);
  // The core reads the clock itself when the line arrives, somewhere between these two readings.
  // At after + 2.5 s the age is thus at least 2.5 s, and at most 2.5 s plus the time between them:
  // 2.503 s if the line took 3 ms.
  const auto before = Clock::now();
  st.link(gga_line("101530.25", kBalloonLat, kBalloonLon, "30000.0"));
  const auto after = Clock::now();

  const RangeBearingSnapshot s = st.rb.snapshot(after + 2500ms);
  EXPECT_EQ(s.missing, "");
  ASSERT_TRUE(s.range_m && s.bearing_deg && s.elevation_deg && s.slant_range_m);
  // The GGA text keeps four decimals of minutes: 0.01 m here.
  EXPECT_NEAR(*s.range_m, kRange, 0.05) << all_digits(*s.range_m);
  // This can be tight because the balloon's coordinates are whole minutes, 43°57' and 0°06', so
  // the sentence's four decimals lose nothing.
  EXPECT_NEAR(*s.bearing_deg, kBearing, 1e-6);
  EXPECT_EQ(s.compass_point, "NE");
  EXPECT_NEAR(*s.elevation_deg, kElevation, 1e-6);
  EXPECT_NEAR(*s.slant_range_m, kSlant, 0.05);
  ASSERT_TRUE(s.fix_age_s);
  EXPECT_GE(*s.fix_age_s, 2.5);
  EXPECT_LE(*s.fix_age_s, 2.5 + std::chrono::duration<double>(after - before).count());
  EXPECT_FALSE(s.own_position_age_s);  // a fixed position does not age
  EXPECT_EQ(s.balloon_altitude_m, 30000.0);
  // 36930.25 s since midnight. The quarter second shows that it comes from the sentence, as the
  // receive time given to the core is 10:15:30.
  EXPECT_EQ(s.balloon_utc_s, 10 * 3600 + 15 * 60 + 30.25);

  // The next fix replaces it: 1 km due south of the station, on the ground.
  st.link(gga_line("101531.25", kStationLat - 0.009, kStationLon, "100.0"));
  const RangeBearingSnapshot t = st.rb.snapshot(Clock::now());
  ASSERT_TRUE(t.bearing_deg && t.range_m && t.elevation_deg);
  // 0.009 degrees of latitude is about 1000 m, and the longitude is the station's own, so the
  // bearing is due south.
  EXPECT_NEAR(*t.bearing_deg, 180, 1e-6);
  EXPECT_EQ(t.compass_point, "S");
  EXPECT_NEAR(*t.range_m, 999.9, 1.0);
  // Both ends are at 100 m, so only the curve lowers the balloon: about 0.0045 degrees at 1 km.
  EXPECT_LT(*t.elevation_deg, 0);  // on the ground beyond the horizon's curve
}

TEST(RangeBearing, SaysWhatIsMissing) {
  struct Case {
    const char* name;
    OwnPositionSettings own;
    std::vector<std::string> lines;
    std::string missing;
    // Range, bearing and compass point come together and need both positions. Elevation and slant
    // range come together and need both altitudes as well.
    bool range, elevation;
  };
  OwnPositionSettings no_coordinates;
  OwnPositionSettings gpsd;
  gpsd.source = OwnPositionSource::Gpsd;
  const std::string fix = gga_line("101530.25", kBalloonLat, kBalloonLon, "30000.0");
  // The altitude does not convert, but the coordinates do: the fix still counts as a position,
  // without a height.
  const std::string no_altitude = gga_line("101530.25", kBalloonLat, kBalloonLon, "3x000.0");
  // Reasons are joined by commas, the station's before the balloon's, and gpsd's state follows the
  // unknown station position it explains.
  const Case cases[] = {
      {"nothing yet", no_coordinates, {}, "position de la station inconnue, position du ballon inconnue", false,
       false},
      {"no station", no_coordinates, {fix}, "position de la station inconnue", false, false},
      {"gpsd not reached yet", gpsd, {fix}, "position de la station inconnue, gpsd absent", false, false},
      {"no fix yet", fixed_station(), {}, "position du ballon inconnue", false, false},
      {"station altitude unknown", fixed_station(std::nullopt), {fix}, "altitude de la station inconnue", true,
       false},
      {"balloon altitude unknown", fixed_station(), {no_altitude}, "altitude du ballon inconnue", true, false},
      {"a no-fix sentence is no position", fixed_station(),
       {gga_line("101530.25", kBalloonLat, kBalloonLon, "30000.0", '0')}, "position du ballon inconnue", false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OwnPosition own(c.own);
    Stream st(own);
    for (std::string l : c.lines) st.link(l);
    const RangeBearingSnapshot s = st.rb.snapshot(Clock::now());
    EXPECT_EQ(s.missing, c.missing);
    EXPECT_EQ(s.range_m.has_value(), c.range);
    EXPECT_EQ(s.bearing_deg.has_value(), c.range);
    EXPECT_EQ(s.compass_point.empty(), !c.range);
    EXPECT_EQ(s.elevation_deg.has_value(), c.elevation);
    EXPECT_EQ(s.slant_range_m.has_value(), c.elevation);
  }
}

TEST(RangeBearing, AFixThatIsNoPositionIsIgnoredAndTheLastOneKept) {
  const OwnPosition own(fixed_station());
  Stream st(own);
  st.link(gga_line("101530.25", kBalloonLat, kBalloonLon, "30000.0"));
  // 99 degrees of latitude and 181 of longitude pass the layout check.
  st.link("$GPGGA,101531.25,9912.0000,N,00006.0000,E,1,07,1.2,30005.0,M,47.3,M,,*00");
  st.link("$GPGGA,101532.25,4357.0000,N,18106.0000,E,1,07,1.2,30010.0,M,47.3,M,,*00");
  st.link("$GPGGA,101533.25,4357.0000,N,0000");  // cut: rejected by the layout check
  const RangeBearingSnapshot s = st.rb.snapshot(Clock::now());
  // Only the two sentences that passed the layout check are counted; the cut one does not reach
  // this count.
  EXPECT_EQ(s.ignored_fixes, 2);
  // Neither 30005 nor 30010: a fix refused for its coordinates leaves the altitude alone too.
  EXPECT_EQ(s.balloon_altitude_m, 30000.0);
  ASSERT_TRUE(s.range_m);
  EXPECT_NEAR(*s.range_m, kRange, 0.05);
}

TEST(RangeBearing, ANewConnectionOrReplayForgetsTheFix) {
  const OwnPosition own(fixed_station());
  Stream st(own);
  st.link(gga_line("101530.25", kBalloonLat, kBalloonLon, "30000.0"));
  st.core.connection_opened();
  EXPECT_EQ(st.rb.snapshot(Clock::now()).missing, "position du ballon inconnue");
  // The fix is sent again so that the replay has one to forget; otherwise the second check would
  // pass on the first one's effect.
  st.link(gga_line("101530.25", kBalloonLat, kBalloonLon, "30000.0"));
  st.core.replay_started();
  EXPECT_EQ(st.rb.snapshot(Clock::now()).missing, "position du ballon inconnue");
}

TEST(RangeBearing, InAReplayTheFixAgesOnTheJournalTimeAcrossMidnight) {
  const OwnPosition own(fixed_station());
  Stream st(own);
  // This comes before the first replayed line, since it forgets any fix already taken.
  st.core.replay_started();
  st.core.line_replayed("23:59:58 " + gga_line("235958.00", kBalloonLat, kBalloonLon, "30000.0"));
  EXPECT_EQ(st.rb.snapshot(Clock::now() + 1h).fix_age_s, 0.0);  // the clock does not count in a replay
  st.core.line_replayed("23:59:59 noise");
  st.core.line_replayed("00:00:03 {{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK");
  // Lines that are not fixes move the journal time on as well. From 23:59:58 to 00:00:03 is 3 +
  // 86400 - 86398 = 5 s, where a plain difference would be negative.
  EXPECT_EQ(st.rb.snapshot(Clock::now()).fix_age_s, 5.0);
  st.core.line_replayed("a line without its time stamp");
  // With no journal time to measure against, the age is left empty rather than kept at 5 s.
  EXPECT_FALSE(st.rb.snapshot(Clock::now()).fix_age_s);
}

TEST(OwnPosition, GpsdFixesAndStates) {
  OwnPositionSettings gpsd;
  gpsd.source = OwnPositionSource::Gpsd;
  gpsd.latitude_deg = 1.0;  // not used: the position is gpsd's
  gpsd.longitude_deg = 2.0;
  OwnPosition own(gpsd);
  Stream st(own);
  // With the balloon known from the start, whatever is missing below concerns the station alone.
  st.link(gga_line("101530.25", kBalloonLat, kBalloonLon, "30000.0"));
  EXPECT_FALSE(own.position());
  EXPECT_EQ(own.gpsd_state(), kGpsdAbsent);

  const auto t0 = Clock::now();
  own.gpsd_fix({kStationLat, kStationLon, kStationAlt}, t0);
  EXPECT_EQ(own.gpsd_state(), "");
  RangeBearingSnapshot s = st.rb.snapshot(t0 + 4s);
  EXPECT_EQ(s.missing, "");
  EXPECT_EQ(s.own_position_age_s, 4.0);
  ASSERT_TRUE(s.range_m && s.elevation_deg);
  EXPECT_NEAR(*s.range_m, kRange, 0.05);
  EXPECT_NEAR(*s.elevation_deg, kElevation, 1e-6);

  // gpsd goes away: the last position stays, ageing, and the state says why.
  own.gpsd_state(kGpsdAbsent);
  s = st.rb.snapshot(t0 + 10s);
  // A text here does not mean that there are no values: the range is still computed from the last
  // position, and the text explains why that position ages.
  EXPECT_EQ(s.missing, "gpsd absent");
  EXPECT_EQ(s.own_position_age_s, 10.0);
  EXPECT_TRUE(s.range_m);
  own.gpsd_state(kGpsdNoFix);
  EXPECT_EQ(st.rb.snapshot(t0 + 10s).missing, "pas de fix");

  // A 2D fix has no altitude; a fix that is no position is ignored.
  own.gpsd_fix({kStationLat, kStationLon, std::nullopt}, t0 + 11s);
  // The new fix clears "pas de fix" and replaces the whole position: the 100 m of the earlier fix
  // is not carried over.
  EXPECT_EQ(st.rb.snapshot(t0 + 11s).missing, "altitude de la station inconnue");
  own.gpsd_fix({95.0, kStationLon, 5.0}, t0 + 12s);
  own.gpsd_fix({kStationLat, std::nan(""), 5.0}, t0 + 12s);
  // The time of the last fix accepted, so a refused fix does not make the position look fresher.
  EXPECT_EQ(own.taken(), t0 + 11s);
  // Nor is one no station stands at: an altitude of 10^12 m, 0,0, a jump of
  // 500 km in a second.
  own.gpsd_fix({kStationLat, kStationLon, 1e12}, t0 + 13s);
  own.gpsd_fix({0.0, 0.0, 5.0}, t0 + 13s);
  // 4.5 degrees of latitude is about 500 km. Though refused, this fix is remembered as the first
  // of the three that must agree.
  own.gpsd_fix({kStationLat + 4.5, kStationLon, 5.0}, t0 + 13s);
  EXPECT_EQ(own.taken(), t0 + 11s);
  // The five are latitude 95, the NaN longitude, the altitude of 10^12 m, 0,0 and the jump.
  EXPECT_EQ(own.gpsd_refused(), 5);
  // Three agreeing fixes at the new place: the station moved while gpsd was away.
  own.gpsd_fix({kStationLat + 4.5, kStationLon, 5.0}, t0 + 14s);
  // Second agreeing fix, still held back; the third, at 15 s, is taken with its own time, not that
  // of the first.
  EXPECT_EQ(own.taken(), t0 + 11s);
  own.gpsd_fix({kStationLat + 4.5, kStationLon, 5.0}, t0 + 15s);
  EXPECT_EQ(own.taken(), t0 + 15s);
  EXPECT_EQ(own.position()->latitude_deg, kStationLat + 4.5);

  // The fixed source takes no gpsd fix.
  OwnPosition fixed(fixed_station());
  fixed.gpsd_fix({1.0, 2.0, 3.0}, t0);
  fixed.gpsd_state(kGpsdAbsent);
  EXPECT_EQ(fixed.position()->latitude_deg, kStationLat);
  // The state stays empty too, so a fixed station does not report gpsd as absent.
  EXPECT_EQ(fixed.gpsd_state(), "");
}

}  // namespace
}  // namespace vorn::station
