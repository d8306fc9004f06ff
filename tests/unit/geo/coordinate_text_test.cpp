// Positions written for the chase: decimal degrees, degrees and minutes, the
// geo: URI a phone opens, and a bearing relative to the car's heading.
#include "geo/coordinate_text.h"
#include "geo/relative_bearing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(CoordinateText, ThreeWaysOfWritingAPosition) {
  struct Case {
    double lat, lon;
    const char* decimal;
    const char* minutes;
    const char* uri;
  };
  const Case cases[] = {
      {45.35863, 5.29544, "45.358630 N, 5.295440 E", "45\u00b0 21.518' N, 5\u00b0 17.726' E", "geo:45.358630,5.295440"},
      {-33.86882, -151.2093, "33.868820 S, 151.209300 W", "33\u00b0 52.129' S, 151\u00b0 12.558' W",
       "geo:-33.868820,-151.209300"},
      // Minutes that round to 60 carry into the degree.
      {45.9999999, 4.99999995, "46.000000 N, 5.000000 E", "46\u00b0 00.000' N, 5\u00b0 00.000' E",
       "geo:46.000000,5.000000"},
      // Just south and west of zero: no "-0", no southern zero.
      {-0.0000001, -0.0000001, "0.000000 N, 0.000000 E", "0\u00b0 00.000' N, 0\u00b0 00.000' E", "geo:0.000000,0.000000"},
      // A longitude past the antimeridian is brought back.
      {10, 190, "10.000000 N, 170.000000 W", "10\u00b0 00.000' N, 170\u00b0 00.000' W", "geo:10.000000,-170.000000"},
      {-90, 180, "90.000000 S, 180.000000 E", "90\u00b0 00.000' S, 180\u00b0 00.000' E", "geo:-90.000000,180.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decimal);
    EXPECT_EQ(geo::decimal_degrees_text(c.lat, c.lon), c.decimal);
    EXPECT_EQ(geo::degrees_minutes_text(c.lat, c.lon), c.minutes);
    EXPECT_EQ(geo::geo_uri(c.lat, c.lon), c.uri);
  }
}

TEST(CoordinateText, NothingForAPositionThatIsNone) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const auto& [lat, lon] : {std::pair{nan, 5.0}, std::pair{45.0, inf}, std::pair{-inf, nan}}) {
    EXPECT_EQ(geo::decimal_degrees_text(lat, lon), "");
    EXPECT_EQ(geo::degrees_minutes_text(lat, lon), "");
    EXPECT_EQ(geo::geo_uri(lat, lon), "");
  }
  EXPECT_EQ(geo::geo_uri(90.5, 5), "") << "no latitude beyond a pole in a URI";
}

TEST(RelativeBearing, RightPositiveLeftNegativeBehindIs180) {
  struct Case {
    double bearing, heading, relative;
  };
  const Case cases[] = {
      {90, 0, 90},    {270, 0, -90},  {10, 350, 20},  {350, 10, -20},
      {180, 0, 180},  {0, 180, 180},  {45, 45, 0},    {725, -5, 10},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(geo::relative_bearing_deg(c.bearing, c.heading), c.relative) << c.bearing << " from " << c.heading;
  EXPECT_FALSE(std::isfinite(geo::relative_bearing_deg(std::nan(""), 0)));
}

}  // namespace
