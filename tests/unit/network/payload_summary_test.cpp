// The chase-map tools' summaries: one JSON object per accepted fix of the
// stream, with what the fix does not carry taken from the rest of the stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "network/flat_json.h"
#include "network/payload_summary.h"
#include "station/station_core.h"
#include "tests/support/case_print.h"

namespace vorn::network {
namespace {

// A GGA sentence in the receiver's fixed layout, with its checksum.
std::string gga(const char* time, const char* lat, char ns, const char* lon, char ew, const char* alt,
                const char* sats = "07") {
  const std::string body = std::string("GPGGA,") + time + "," + lat + "," + ns + "," + lon + "," + ew + ",1," + sats +
                           ",1.2," + alt + ",M,47.3,M,,";
  unsigned x = 0;
  for (char c : body) x ^= static_cast<unsigned char>(c);
  char sum[4];
  std::snprintf(sum, sizeof sum, "%02X", x);
  return "$" + body + "*" + sum;
}

// Measure 2 raw 0x25D: 20.1 °C; measure 4 raw 0x5EB: 7397.7 mV.
const std::string kTelemetry = "{{A1 800  25D  D53  5EB  390  261  65C  BD9 OK";
// The payload's report, at the place of the GGA fixes below (48°51.23' N, 2°21.57' E).
const std::string kAprs = "F4VRN-11>APRS,WIDE2-1:!4851.23N/00221.57EO045/012/A=000445 ballon \xE9t\xE9 ";
// Another balloon's, 370 km away.
const std::string kOtherAprs = "F1XYZ-9>APRS,WIDE2-1:!4512.34N/00123.45EO045/012/A=001234 autre";

class PayloadSummaryTest : public ::testing::Test {
 protected:
  void make(std::string callsign = {}) {
    summaries = std::make_unique<PayloadSummaries>(std::move(callsign), [this](const std::string& j) { sent.push_back(j); });
    core.subscribe(*summaries);
    core.connection_opened();
  }
  void line(const std::string& l, const char* time = "10:15:30") { core.line_merged(l, time); }
  FlatObject last() {
    FlatObject o;
    std::string why;
    EXPECT_FALSE(sent.empty());
    if (!sent.empty()) EXPECT_TRUE(parse_flat_object(sent.back(), o, why)) << why << ": " << sent.back();
    return o;
  }
  // A number member of the last summary, as written (the flat reader keeps
  // no numbers' text).
  double num(const char* key) {
    if (sent.empty()) return -999;
    const std::string& j = sent.back();
    const std::string head = std::string("\"") + key + "\": ";
    const std::size_t at = j.find(head);
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos) return -999;
    return std::stod(j.substr(at + head.size()));
  }
  std::string text(const char* key) {
    const FlatObject o = last();
    const FlatValue* v = o.find(key);
    EXPECT_TRUE(v != nullptr && v->kind == FlatValue::Kind::String) << key;
    return v != nullptr ? v->text : std::string();
  }

  station::StationCore core;
  std::unique_ptr<PayloadSummaries> summaries;
  std::vector<std::string> sent;
};

TEST_F(PayloadSummaryTest, EveryFieldOfAFixWithTheStreamsTelemetryAndAprs) {
  make();
  // The first fix: no APRS source is the payload yet.
  line(gga("101529.25", "4851.2345", 'N', "00221.5678", 'E', "135.6"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(text("callsign"), "VORN");
  // Another transmitter far from the track is not the payload; the payload's
  // report, on the track, is recognised.
  line(kOtherAprs);
  line(kAprs);
  line(kTelemetry);
  line(gga("101530.25", "4851.2345", 'N', "00221.5678", 'E', "135.6"));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1],
            "{\"type\": \"PAYLOAD_SUMMARY\", \"callsign\": \"F4VRN-11\", \"latitude\": 48.853908, "
            "\"longitude\": 2.359463, \"altitude\": 135.6, \"speed\": 0, \"heading\": -1, \"time\": \"10:15:30\", "
            "\"comment\": \"ballon \xC3\xA9t\xC3\xA9\", \"temp\": 20.1, \"sats\": 7, \"batt_voltage\": 7.398}");

  // One second later, 0.01' north and 0.01' west: speed and heading from the way between them.
  line(gga("101531.25", "4851.2445", 'N', "00221.5578", 'E', "140.0", "09"));
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_NEAR(num("speed"), 80.1, 0.5);  // 18.5 m north, 12.2 m west, in a second
  EXPECT_NEAR(num("heading"), 326.6, 0.5);
  EXPECT_EQ(num("sats"), 9);
  EXPECT_EQ(text("time"), "10:15:31");
}

TEST_F(PayloadSummaryTest, SignedPositionsAndWhatIsNotKnown) {
  make("BALLON-1");
  line(gga("235959.00", "3354.0000", 'S', "05830.0000", 'W', "12.0"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(text("callsign"), "BALLON-1");
  EXPECT_DOUBLE_EQ(num("latitude"), -33.9);
  EXPECT_DOUBLE_EQ(num("longitude"), -58.5);
  EXPECT_EQ(text("comment"), "");
  for (const char* k : {"speed", "heading", "temp", "batt_voltage"}) EXPECT_EQ(num(k), -1) << k;
  // Past midnight, two seconds on, at the same place: a speed of 0, no heading.
  line(gga("000001.00", "3354.0000", 'S', "05830.0000", 'W', "12.0"));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(num("speed"), 0);
  EXPECT_EQ(num("heading"), -1);
  // The settings' callsign stays when an APRS source is heard.
  line(kAprs);
  line(gga("000002.00", "3354.0000", 'S', "05830.0000", 'W', "12.0"));
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(text("callsign"), "BALLON-1");
}

TEST_F(PayloadSummaryTest, NoCallsignAndNoAprsGivesTheStationsDefault) {
  make();
  line(gga("101530.25", "4851.2345", 'N', "00221.5678", 'E', "135.6"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(text("callsign"), "VORN");
}

TEST_F(PayloadSummaryTest, FixesThatMakeNoSummary) {
  make();
  line(gga("101530.00", "0000.0000", 'N', "00000.0000", 'E', "10.0"));  // 0,0
  line(gga("101530.00", "4851.2345", 'N', "00221.5678", 'E', "10.0").substr(0, 60) + "*00");  // wrong checksum
  line("$GPGGA,101530.00,4851.2345,N,00221.5678,E,0,00,99.9,,M,,M,,*6D");  // no fix
  line("$GPGGA,1015");                                                 // rejected
  EXPECT_TRUE(sent.empty());
  line(gga("101540.00", "4851.2345", 'N', "00221.5678", 'E', "100.0"));
  line(gga("101535.00", "4851.2345", 'N', "00221.5678", 'E', "100.0"));  // late: older than the last
  line(gga("101541.00", "3851.2345", 'N', "00221.5678", 'E', "100.0"));  // 1,100 km in a second
  EXPECT_EQ(sent.size(), 1u);
  // A replay is not where the payload is now.
  core.replay_started();
  core.line_replayed("10:20:00 " + gga("102000.00", "4851.2345", 'N', "00221.5678", 'E', "100.0"));
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(summaries->made(), 1);
}

struct TargetCase {
  const char* name;
  const char* text;
  bool ok;
  const char* host;
  int port;
};
void PrintTo(const TargetCase& c, std::ostream* os) { testing::CasePrint(os, c.name)("text", c.text); }

TEST(SummaryTarget, HostAndPort) {
  const TargetCase cases[] = {
      {"unicast", "127.0.0.1:55673", true, "127.0.0.1", 55673},
      {"broadcast", "192.168.1.255:55672", true, "192.168.1.255", 55672},
      {"default port", "255.255.255.255", true, "255.255.255.255", 55672},
      {"ipv6", "[::1]:4000", true, "::1", 4000},
      {"ipv6 default port", "[fe80::1]", true, "fe80::1", 55672},
      {"no host", ":55672", false, "", 0},
      {"empty port", "127.0.0.1:", false, "", 0},
      {"port zero", "127.0.0.1:0", false, "", 0},
      {"port too big", "127.0.0.1:65536", false, "", 0},
      {"port text", "127.0.0.1:ab", false, "", 0},
      {"ipv6 unbracketed", "::1:4000", false, "", 0},
      {"ipv6 unclosed", "[::1:4000", false, "", 0},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    std::string why;
    const std::optional<SummaryTarget> t = parse_summary_target(c.text, why);
    ASSERT_EQ(t.has_value(), c.ok) << why;
    if (!t) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(t->host, c.host);
    EXPECT_EQ(t->port, c.port);
  }
}

}  // namespace
}  // namespace vorn::network
