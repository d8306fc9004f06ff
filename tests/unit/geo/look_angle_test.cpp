#include "geo/look_angle.h"
#include "tests/support/case_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using vorn::testing::all_digits;

struct LookCase {
  const char* name;
  double lat0, lon0, h0;  // observer: degrees, degrees, metres
  double lat, lon, h;     // target
  double elevation_deg, slant_m;
};

void PrintTo(const LookCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("observer", std::array<double, 3>{c.lat0, c.lon0, c.h0})(
      "target", std::array<double, 3>{c.lat, c.lon, c.h});
}

// The figures of GeographicLib's local cartesian frame, made with
//   echo "lat lon h" | CartConvert -l lat0 lon0 h0 -p 9
// which prints east, north, up in metres; elevation = atan2(up, hypot(east,
// north)), slant range = the vector's length.
const LookCase kCartConvert[] = {
    {"balloon at 30 km, 50 km away", 43.70, -0.25, 100, 43.95, 0.10, 30000, 36.846380681639, 49655.148857315},
    {"straight overhead", 45, 4, 200, 45, 4, 1200, 90.0, 1000.0},
    {"a degree away on the ground: below the horizon", 0, 0, 0, 0, 1, 0, -0.5, 111318.077887984},
    {"southern hemisphere", -33.87, 151.21, 50, -34.5, 151.9, 25000, 14.337404076521, 97912.500219303},
    {"across the date line", -16.5, 179.8, 0, -17.2, -179.6, 12000, 6.353363783075, 101254.890028555},
    {"near the pole", 89.9, 0, 10, 89.8, 120, 5000, 9.448459473812, 29981.159593511},
    {"two metres", 48.8566, 2.3522, 35, 48.85661, 2.35221, 36.5, 48.387056339989, 2.006291318},
};

class LookAngleAgainstCartConvert : public ::testing::TestWithParam<LookCase> {};

TEST_P(LookAngleAgainstCartConvert, ElevationAndSlantRange) {
  const LookCase& c = GetParam();
  const auto a = geo::look_angle(c.lat0, c.lon0, c.h0, c.lat, c.lon, c.h);
  ASSERT_TRUE(a);
  EXPECT_NEAR(a->elevation_deg, c.elevation_deg, 1e-7) << all_digits(a->elevation_deg);
  EXPECT_NEAR(a->slant_range_m, c.slant_m, 1e-5) << all_digits(a->slant_range_m);
}

INSTANTIATE_TEST_SUITE_P(Table, LookAngleAgainstCartConvert, ::testing::ValuesIn(kCartConvert));

TEST(LookAngle, EcefOfKnownPoints) {
  // On the equator at the prime meridian, at the north pole, and 1 km up.
  const geo::Ecef e = geo::to_ecef(0, 0, 0);
  EXPECT_NEAR(e.x_m, 6378137.0, 1e-6);
  EXPECT_NEAR(e.y_m, 0, 1e-6);
  const geo::Ecef p = geo::to_ecef(90, 0, 0);
  EXPECT_NEAR(p.z_m, 6356752.314245, 1e-5);  // the polar radius
  const geo::Ecef up = geo::to_ecef(0, 90, 1000);
  EXPECT_NEAR(up.y_m, 6379137.0, 1e-6);
}

TEST(LookAngle, NothingForTheSamePointOrWhatIsNoPoint) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(geo::look_angle(45, 4, 200, 45, 4, 200));
  EXPECT_FALSE(geo::look_angle(91, 4, 200, 45, 4, 200));
  EXPECT_FALSE(geo::look_angle(45, 4, nan, 45, 4, 200));
  EXPECT_FALSE(geo::look_angle(45, 4, 200, 45, nan, 200));
}

}  // namespace
