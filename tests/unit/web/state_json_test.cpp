/*
 * Pins the exact text that the web state, the track and a fix's time of day turn into. The JSON
 * tests compare whole strings for small inputs and search for fragments in a filled state, so key
 * order, number format and nulls are all part of what is checked. The time tests pass the clock in
 * as an argument, which keeps them independent of the day they run.
 */
#include <gtest/gtest.h>

#include "web/utc_text.h"
#include "web/web_state.h"

namespace vorn::web {
namespace {

TEST(StateJson, EmptyStateHasEveryKeyWithNulls) {
  EXPECT_EQ(state_json(WebState{}),
            "{\"phase\":\"unknown\",\"altitude_m\":null,\"vertical_speed_m_s\":null,\"latitude\":null,"
            "\"longitude\":null,\"fix_utc\":null,\"sources\":{\"telemetry\":{\"state\":\"NONE\",\"age_s\":null},"
            "\"gga\":{\"state\":\"NONE\",\"age_s\":null},\"aprs\":{\"state\":\"NONE\",\"age_s\":null},"
            "\"link\":{\"state\":\"NONE\",\"age_s\":null}},\"prediction\":null,\"station\":null,\"range_m\":null,"
            "\"bearing_deg\":null,\"others\":[],\"launch\":null,\"track_points\":0}");
}

// The index in sources decides the key: entry 1 comes out as "gga". Whole numbers lose their
// decimals (350.0 is written 350), and the quote and backslash in the name are each escaped with a
// backslash.
TEST(StateJson, FullStateRoundTripsItsNumbersAndQuotesNames) {
  WebState s;
  s.phase = "descent";
  s.altitude_m = 1099.1;
  s.vertical_speed_m_s = -5.25;
  s.position = LatLon{45.714455, 4.934757};
  s.fix_utc = "2027-01-04T10:48:20Z";
  s.sources[1] = {"STALE", 12.5};
  s.prediction = PredictionState{"descent", 45.7, 4.95, 212.3, 350.0, "2027-01-04T10:48:20Z", {{45.71, 4.93}}};
  s.station = LatLon{45.69, 5.04};
  s.range_m = 8600;
  s.bearing_deg = 288;
  s.others.push_back({"F4\"X\\Y", 45.1, 4.2, std::nullopt});
  const std::string j = state_json(s);
  for (const char* part :
       {"\"altitude_m\":1099.1,", "\"vertical_speed_m_s\":-5.25,", "\"latitude\":45.714455,",
        "\"gga\":{\"state\":\"STALE\",\"age_s\":12.5}",
        "\"prediction\":{\"kind\":\"descent\",\"latitude\":45.7,\"longitude\":4.95,\"time_to_landing_s\":212.3,"
        "\"uncertainty_m\":350,\"from_fix_utc\":\"2027-01-04T10:48:20Z\",\"path\":[[45.71,4.93]]}",
        "\"station\":{\"latitude\":45.69,\"longitude\":5.04}", "\"name\":\"F4\\\"X\\\\Y\"", "\"age_s\":null}"})
    EXPECT_NE(j.find(part), std::string::npos) << part << " in " << j;
  // A value that is not a number is no number in the JSON either.
  s.altitude_m = std::numeric_limits<double>::quiet_NaN();
  EXPECT_NE(state_json(s).find("\"altitude_m\":null,"), std::string::npos);
}

TEST(StateJson, Track) {
  EXPECT_EQ(track_json({}), "[]");
  // Times go in as Unix seconds and come out as UTC text: 1799056800 is 10:00:00 on 2027-01-04.
  // Each point is an array, so its values are known by position alone.
  EXPECT_EQ(track_json({{1799056800, 45.5, 4.5, 150}, {1799056801, 45.50001, 4.5, 151.2}}),
            "[[\"2027-01-04T10:00:00Z\",45.5,4.5,150],[\"2027-01-04T10:00:01Z\",45.50001,4.5,151.2]]");
}

// The first argument is only a second of the day, so the date has to come from the clock, taking
// whichever day puts the fix closest to it.
TEST(FixUtcText, TheDateNearestTheClock) {
  // 2027-01-04T00:00:01Z as the clock.
  const double just_after_midnight = 1799020801;
  EXPECT_EQ(fix_utc_text(1, just_after_midnight), "2027-01-04T00:00:01Z");
  // With the clock at 00:00:01, second 86399 is 2 s back on the previous day but 86398 s ahead on
  // the same day.
  EXPECT_EQ(fix_utc_text(86399, just_after_midnight), "2027-01-03T23:59:59Z");  // the day before
  EXPECT_EQ(fix_utc_text(37049.5, just_after_midnight + 37000), "2027-01-04T10:17:29.50Z");
  // The clock stands at 23:59:51 here, so second 5 is 14 s ahead on the next day.
  EXPECT_EQ(fix_utc_text(5, just_after_midnight + 86390), "2027-01-05T00:00:05Z");  // the day after
  EXPECT_EQ(fix_utc_text(0, 951782400 + 3600), "2000-02-29T00:00:00Z");
  EXPECT_EQ(fix_utc_text(std::numeric_limits<double>::infinity(), 0), "");
}

}  // namespace
}  // namespace vorn::web
