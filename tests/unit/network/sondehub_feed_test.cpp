// The telemetry objects made from the core's stream: one per accepted
// position of the payload, with its satellites, its speeds and heading from
// the position before, the last frame's measures named after the measure
// names file, and the date carried past midnight.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/sondehub_feed.h"
#include "station/station_core.h"

namespace {

using namespace vorn;

constexpr double k20270104 = 20822 * 86400.0;

// Four seconds of a simulated flight across midnight UTC, as the simulator sends them.
const std::vector<std::string> kLines = {
    "$GPGGA,235958.00,4545.0000,N,00451.0000,E,1,09,1.0,149.9,M,47.3,M,,*61",
    "{{00 243  247  25C  A14  25D  200  1CC  005 00",
    "$GPGGA,235959.00,4545.0009,N,00451.0019,E,1,09,1.1,154.1,M,47.3,M,,*64",
    "{{01 243  247  25C  A13  25D  1FE  1CD  005 00",
    "$GPGGA,000000.00,4545.0017,N,00451.0039,E,1,08,1.1,159.8,M,47.3,M,,*6D",
    "$GPGGA,000001.00,0000.0000,N,00000.0000,E,1,08,1.1,164.4,M,47.3,M,,*6B",  // checksum wrong: refused
};

struct Objects {
  std::vector<std::string> objects;
  long skipped = 0;
};

Objects feed(const network::SondehubSettings& s, const std::vector<std::string>& names) {
  Objects run;
  station::StationCore core;
  network::SondehubFeed feed(
      s, names, {}, [](const station::LineRecord&) { return std::optional<double>(k20270104 + 86399.5); },
      [&](std::string json) { run.objects.push_back(std::move(json)); });
  core.subscribe(feed);
  core.connection_opened();
  const char* times[] = {"23:59:58", "23:59:58", "23:59:59", "23:59:59", "00:00:00", "00:00:01"};
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    std::string line = kLines[i];
    core.line_received(line, times[i]);
  }
  run.skipped = feed.skipped();
  return run;
}

network::SondehubSettings identity() {
  network::SondehubSettings s;
  s.uploader_callsign = "F4XYZ";
  s.payload_callsign = "VORN-3";
  return s;
}

bool has(const std::string& json, const std::string& part) { return json.find(part) != std::string::npos; }

TEST(SondehubFeed, OneObjectPerAcceptedPositionDatedAcrossMidnight) {
  const Objects run = feed(identity(), {});
  ASSERT_EQ(run.objects.size(), 3u);
  EXPECT_TRUE(has(run.objects[0], "\"datetime\":\"2027-01-04T23:59:58.000000Z\""));
  EXPECT_TRUE(has(run.objects[2], "\"datetime\":\"2027-01-05T00:00:00.000000Z\""));
  EXPECT_TRUE(has(run.objects[2], "\"time_received\":\"2027-01-04T23:59:59.500000Z\""));
  EXPECT_TRUE(has(run.objects[0], "\"sats\":9"));
  EXPECT_TRUE(has(run.objects[2], "\"sats\":8"));
  EXPECT_TRUE(has(run.objects[0], "\"payload_callsign\":\"VORN-3\""));
  EXPECT_FALSE(has(run.objects[0], "\"dev\""));
}

TEST(SondehubFeed, SpeedsAndHeadingFromThePositionBefore) {
  const Objects run = feed(identity(), {});
  ASSERT_EQ(run.objects.size(), 3u);
  EXPECT_FALSE(has(run.objects[0], "vel_v"));  // nothing before it
  // 154.1 - 149.9 m in one second; north-east at some 4 m/s.
  EXPECT_TRUE(has(run.objects[1], "\"vel_v\":4.2,")) << run.objects[1];
  EXPECT_TRUE(has(run.objects[1], "\"vel_h\":")) << run.objects[1];
  EXPECT_TRUE(has(run.objects[1], "\"heading\":5")) << run.objects[1];  // 50-odd degrees
}

TEST(SondehubFeed, TheLastFrameGivesTheCustomFieldsAndTempAndBatt) {
  network::SondehubSettings s = identity();
  s.temp_measure = 3;
  s.batt_measure = 8;
  s.dev = true;
  const Objects run = feed(s, {"Tension", "Courant", "Temp\xe9rature", "", "Pression", "lat", "Servo 2", "Batterie"});
  ASSERT_EQ(run.objects.size(), 3u);
  EXPECT_FALSE(has(run.objects[0], "tension"));  // no frame yet
  for (const char* field : {"\"tension\":", "\"courant\":", "\"temp_rature\":", "\"measure4\":", "\"pression\":",
                            "\"measure6\":", "\"servo_2\":", "\"batterie\":", "\"temp\":", "\"batt\":", "\"dev\":\"true\""})
    EXPECT_TRUE(has(run.objects[1], field)) << field << " in " << run.objects[1];
}

}  // namespace
