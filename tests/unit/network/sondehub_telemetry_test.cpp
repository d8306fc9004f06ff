// The objects sent to the amateur tracking network: their times (the date of
// a time of day near midnight), the names of the custom fields, and the
// fields themselves, read back as JSON.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "network/sondehub_telemetry.h"

namespace {

using namespace vorn::network;

constexpr double kDay = 86400;
constexpr double k20270104 = 20822 * kDay;  // 2027-01-04T00:00:00Z

TEST(SondehubTime, Iso8601ToTheMicrosecond) {
  EXPECT_EQ(iso8601_utc(k20270104), "2027-01-04T00:00:00.000000Z");
  EXPECT_EQ(iso8601_utc(k20270104 + 36000.25), "2027-01-04T10:00:00.250000Z");
  EXPECT_EQ(iso8601_utc(k20270104 - 0.000001), "2027-01-03T23:59:59.999999Z");
  EXPECT_EQ(iso8601_utc(951782400 + 0.5), "2000-02-29T00:00:00.500000Z");
}

struct DateCase {
  const char* name;
  double utc_of_day;  // of the fix
  double received;    // seconds since the day's start, the station's clock
  double expected;    // seconds since the day's start
};

TEST(SondehubTime, TheDateOfATimeOfDayFollowsTheStationAcrossMidnight) {
  for (const DateCase& c : {DateCase{"same day", 36000, 36002, 36000},
                            DateCase{"fix before midnight, received after", 86399, kDay + 1, 86399},
                            DateCase{"fix after midnight, station clock behind", 1, 86399, kDay + 1},
                            DateCase{"half a day behind still the same day", 1000, 43000, 1000}}) {
    EXPECT_DOUBLE_EQ(date_time_of_day(c.utc_of_day, k20270104 + c.received), k20270104 + c.expected) << c.name;
  }
}

TEST(SondehubFields, MeasureNamesBecomeLowerCaseAsciiFields) {
  EXPECT_EQ(custom_field_name("Temp\xe9rature ext."), "temp_rature_ext_");
  EXPECT_EQ(custom_field_name("  Pression  "), "pression");
  EXPECT_EQ(custom_field_name("V_BAT2"), "v_bat2");
  EXPECT_EQ(custom_field_name("   "), "");
  // A name that is a standard field, empty, or taken before is measureN.
  const std::vector<std::string> names =
      custom_field_names({"Lat", "", "Pression", "pression", "temp", "Batterie", "Servo 1", "measure8"});
  EXPECT_EQ(names, (std::vector<std::string>{"measure1", "measure2", "pression", "measure4", "measure5", "batterie",
                                             "servo_1", "measure8"}));
}

TEST(SondehubFields, APositionAt00OrWithoutSatellitesIsNotSent) {
  SondehubPosition p;
  p.latitude = 45.75;
  p.longitude = 4.85;
  EXPECT_TRUE(sondehub_position_sendable(p));
  p.sats = 0;
  EXPECT_FALSE(sondehub_position_sendable(p));
  p.sats = 7;
  p.latitude = p.longitude = 0;
  EXPECT_FALSE(sondehub_position_sendable(p));
}

TEST(SondehubFields, TheTelemetryObjectHoldsWhatIsKnownInTheCNotation) {
  // A locale with a decimal comma, where the C library has one: numbers stay in the C notation.
  const char* had = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  SondehubPosition p;
  p.datetime_s = k20270104 + 36000;
  p.received_s = k20270104 + 36000.5;
  p.latitude = 45.123456789;
  p.longitude = -0.25;
  p.altitude = 1234.56;
  p.sats = 9;
  p.vel_v = 5.126;
  p.temp = -12.5;
  p.custom = {{"pression", 1013.25}, {"batterie", 3.3}};
  const std::string json = sondehub_telemetry_json({"F4XYZ", "VORN-3", true}, p);
  if (had) std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(json,
            "{\"software_name\":\"VORN\",\"software_version\":\"1.0\",\"uploader_callsign\":\"F4XYZ\","
            "\"time_received\":\"2027-01-04T10:00:00.500000Z\",\"payload_callsign\":\"VORN-3\","
            "\"datetime\":\"2027-01-04T10:00:00.000000Z\",\"lat\":45.123457,\"lon\":-0.25,\"alt\":1234.6,\"sats\":9,"
            "\"vel_v\":5.13,\"temp\":-12.5,\"dev\":\"true\",\"pression\":1013.25,\"batterie\":3.3}");
}

TEST(SondehubFields, TheListenerObject) {
  EXPECT_EQ(sondehub_listener_json({"F4XYZ", "", false}, {45.5, 4.25, 150}, true),
            "{\"software_name\":\"VORN\",\"software_version\":\"1.0\",\"uploader_callsign\":\"F4XYZ\","
            "\"uploader_position\":[45.5,4.25,150],\"uploader_radio\":\"\",\"uploader_antenna\":\"\","
            "\"uploader_contact_email\":\"\",\"mobile\":true}");
}

TEST(SondehubFields, TextsAreEscapedAndLatin1BecomesUtf8) {
  EXPECT_EQ(json_string("a\"b\\c\x01\xe9"), "\"a\\\"b\\\\c\\u0001\xc3\xa9\"");
}

}  // namespace
