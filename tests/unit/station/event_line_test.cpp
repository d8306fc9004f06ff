// The one line of an event, written alike to the events file beside a
// journal and by vorn-decode --events: its members in order, the age of the
// data under age_s, what the event does not carry left out, its texts
// escaped.
#include <gtest/gtest.h>

#include <limits>

#include "station/event_line.h"

namespace vorn::station {
namespace {

FlightEvent event(EventKind kind, const char* source) {
  FlightEvent e;
  e.kind = kind;
  e.journal_time = "23:59:59";
  e.source = source;
  return e;
}

TEST(EventLine, AnAlarmCarriesItsValueAndItsDetailEscaped) {
  FlightEvent e = event(EventKind::Alarm, "measure3");
  e.value = 12.5;
  e.detail = "\"a\\b\"\t\xE9";  // Latin-1
  EXPECT_EQ(event_line(e),
            "{\"journal_time\":\"23:59:59\",\"event\":\"alarm\",\"source\":\"measure3\",\"value\":12.5,"
            "\"detail\":\"\\\"a\\\\b\\\"\\u0009\xC3\xA9\"}");
}

TEST(EventLine, TheAgeOfTheDataIsAgeSForEveryTimeOut) {
  for (EventKind kind : {EventKind::Stale, EventKind::Lost, EventKind::Silence}) {
    FlightEvent e = event(kind, "gga");
    e.value = 30;
    const std::string line = event_line(e);
    EXPECT_NE(line.find(",\"age_s\":30}"), std::string::npos) << line;
    EXPECT_EQ(line.find("\"value\""), std::string::npos) << line;
  }
}

TEST(EventLine, APhaseCarriesItsFixInOrderRoundedToItsDecimals) {
  FlightEvent e = event(EventKind::Burst, "gga");
  e.utc_seconds = 38527.25;
  e.altitude_m = 30123.456;
  e.latitude = 48.8539083;
  e.longitude = -2.123456789;
  e.detail = "\xE9" "clatement";
  EXPECT_EQ(event_line(e),
            "{\"journal_time\":\"23:59:59\",\"event\":\"burst\",\"source\":\"gga\",\"utc_seconds\":38527.25,"
            "\"altitude_m\":30123.46,\"latitude\":48.8539083,\"longitude\":-2.1234568,"
            "\"detail\":\"\xC3\xA9" "clatement\"}");
}

TEST(EventLine, ANumberThatIsNotFiniteIsNullAndTheLineStaysJson) {
  FlightEvent e = event(EventKind::Alarm, "measure1");
  e.value = std::numeric_limits<double>::quiet_NaN();
  e.altitude_m = std::numeric_limits<double>::infinity();
  EXPECT_EQ(event_line(e),
            "{\"journal_time\":\"23:59:59\",\"event\":\"alarm\",\"source\":\"measure1\",\"value\":null,"
            "\"altitude_m\":null}");
}

}  // namespace
}  // namespace vorn::station
