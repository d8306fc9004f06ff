// vorn-decode --summary and --events, run in-process on small journals.
#include <gtest/gtest.h>

#include "decode_run_fixture.h"
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "station/flight_events.h"
#include "tools/vorn-decode/cli.h"

namespace {

namespace fs = std::filesystem;

// Builds a simulated flight as journal text and runs the decoder on it, so the expected launch,
// burst and landing follow from the arithmetic in journal. One fix is made per second: journal
// steps the altitude and longitude, stamp writes the line's time and gga the sentence with its
// checksum, the XOR of the characters between $ and *. The tests then write whole or cut journals
// to files and search the output for fields. Changing the climb, the fall or the start time
// changes the numbers they look for.
std::string gga(double utc, double alt, double lon) {
  const long cs = std::lround(utc * 100);
  const long lo = std::lround(lon * 600000);
  char body[160];
  std::snprintf(body, sizeof body, "GPGGA,%02ld%02ld%02ld.%02ld,4500.0000,N,%03ld%02ld.%04ld,E,1,08,1.0,%.1f,M,47.3,M,,",
                cs / 360000, cs / 6000 % 60, cs / 100 % 60, cs % 100, lo / 600000, lo / 10000 % 60, lo % 10000, alt);
  unsigned x = 0;
  for (const char* c = body; *c; ++c) x ^= static_cast<unsigned char>(*c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", x);
  return std::string("$") + body + tail;
}

std::string stamp(double utc) {
  // Fractions of a second are dropped and the day wraps: 36000 gives 10:00:00, and 86400 gives
  // 00:00:00.
  const long s = static_cast<long>(utc) % 86400;
  char b[16];
  std::snprintf(b, sizeof b, "%02ld:%02ld:%02ld ", s / 3600, s / 60 % 60, s % 60);
  return b;
}

// A journal of a short flight: pad, climb at 5 m/s to 5150 m, fall at 30
// then 6 m/s, on the ground; from `from` to `to` seconds of it.
std::string journal(int from, int to) {
  std::string j = "Fichier de telemesure  station sol VORN\r\n";
  double alt = 150, lon = 5;
  // Runs from 0 whatever the value of from, so a later part starts at the altitude and longitude
  // where the earlier one stopped.
  for (int i = 0; i < 2800; ++i) {
    const double utc = 36000 + i;
    if (i >= from && i < to) j += stamp(utc) + gga(utc, alt, lon) + "\r\n";
    // The climb lasts 1000 steps of 5 m from 150 m, so the line for i = 1300 holds the peak, 5150
    // m at 37300 s. Sixty steps at 30 m/s then lead down to 3350 m, and the ground is reached at i
    // = 1894.
    const double vz = i < 300 ? 0 : i < 1300 ? 5 : i < 1360 ? -30 : -6;
    // The floor of 150 m keeps the last step from going below the pad; the remaining lines repeat
    // the landed position.
    alt = std::max(150.0, alt + vz);
    if (alt > 150) lon += 0.0001;
  }
  return j;
}

class FlightReport : public vorn::testing::DecodeRun {};

// The names scripts read are all there, with null for what did not happen.
TEST_F(FlightReport, SummaryOfAFlightAndOfNothing) {
  const char* keys[] = {"launch_utc", "burst_utc", "burst_altitude_m", "max_altitude_m", "landing_utc",
                        "landing_latitude", "landing_longitude", "ascent_rate_m_s", "descent_rate_m_s", "duration_s"};
  ASSERT_EQ(run({"-q", "--summary", file("whole.1", journal(0, 2800))}), 0) << err_.str();
  const std::string whole = out_.str();
  // The first line feed must also be the last character, which rules out a second line.
  EXPECT_EQ(whole.find('\n'), whole.size() - 1) << "one object on one line";
  for (const char* k : keys) EXPECT_NE(whole.find("\"" + std::string(k) + "\":"), std::string::npos) << k;
  EXPECT_NE(whole.find("\"phase\":\"landed\""), std::string::npos) << whole;
  EXPECT_NE(whole.find("\"burst_altitude_m\":5150"), std::string::npos) << whole;
  EXPECT_NE(whole.find("\"burst_utc\":37300"), std::string::npos) << whole;
  // Catches only a null standing directly before a key that begins with landing.
  EXPECT_EQ(whole.find("null,\"landing"), std::string::npos) << whole;

  // Only the pad: nothing happened; no fix at all: nothing is known.
  ASSERT_EQ(run({"-q", "--summary", file("pad.1", journal(0, 250))}), 0);
  const std::string pad = out_.str();
  for (const char* k : {"launch_utc", "burst_utc", "landing_utc", "duration_s", "ascent_rate_m_s"})
    EXPECT_NE(pad.find("\"" + std::string(k) + "\":null"), std::string::npos) << k << " in " << pad;
  EXPECT_NE(pad.find("\"phase\":\"pad\""), std::string::npos) << pad;
  EXPECT_NE(pad.find("\"events\":[]"), std::string::npos) << pad;
  // A header without any fix still succeeds, with a null altitude and a reason under missing.
  ASSERT_EQ(run({"-q", "--summary", file("empty.1", "Fichier de telemesure  station sol VORN\r\n")}), 0);
  EXPECT_NE(out_.str().find("\"max_altitude_m\":null"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("\"missing\":\"pas de position valide\""), std::string::npos) << out_.str();
}

// A flight cut in two journals is one flight; the events are JSON lines with
// the journal time of the line that decided them.
TEST_F(FlightReport, EventsAcrossJournals) {
  // The cut falls in the climb, at 4650 m, so launch is in the first journal and burst and landing
  // are in the second.
  const std::string a = file("221220.1", journal(0, 1200)), b = file("221220.2", journal(1200, 2800));
  ASSERT_EQ(run({"-q", "--events", a, b}), 0) << err_.str();
  std::vector<std::string> lines;
  std::istringstream in(out_.str());
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 3u) << out_.str();
  // The climb starts at 10:05:00; the seconds are left open, since the launch is decided some
  // lines later. The rfind from position 0 tests for a prefix.
  EXPECT_EQ(lines[0].rfind("{\"journal_time\":\"10:05:", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("\"event\":\"launch\",\"source\":\"gga\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\"event\":\"burst\""), std::string::npos) << lines[1];
  // The literal is split after \xA9 because the c that follows is a hex digit and would be read as
  // part of the escape.
  EXPECT_NE(lines[1].find("\"detail\":\"\xC3\xA9" "clatement \xC3\xA0 5150 m\""), std::string::npos)
      << "UTF-8: " << lines[1];
  EXPECT_NE(lines[2].find("\"event\":\"landing\""), std::string::npos) << lines[2];
  ASSERT_EQ(run({"-q", "--summary", a, b}), 0);
  EXPECT_NE(out_.str().find("\"launch_utc\":36"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("\"duration_s\":"), std::string::npos);
  // Needed beside the check above, which a null duration would also pass.
  EXPECT_EQ(out_.str().find("\"duration_s\":null"), std::string::npos) << out_.str();
}

TEST_F(FlightReport, OptionsThatDoNotGoTogether) {
  const std::string j = file("j.1", journal(0, 10));
  // Each case names an existing journal, so a missing input cannot be the cause of the refusal.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--summary", "--events", j}, {"--summary", "--format", "csv", j}, {"--events", "--format=gpx", j}}) {
    EXPECT_EQ(run(args), 2) << args[0] << " " << args[1];
    EXPECT_NE(err_.str().find("do not go together"), std::string::npos) << err_.str();
  }
}

}  // namespace
