// The descent down to a ground that is not flat ends where its path meets
// it: on a slope, on a cliff's top or past its edge, against a wall, from
// above the highest ground, and at once when it starts below the ground.
// A steady fall of 5 m/s in a steady east wind of 10 m/s, so that each
// landing has a closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "station/descent_to_ground.h"

namespace vorn::station {
namespace {

constexpr double kLat = 45.0, kLon = 5.0;

// Metres east of the start.
double east_of_start(double lon) { return (lon - kLon) * M_PI / 180 * kMeanEarthRadius * std::cos(kLat * M_PI / 180); }

TEST(DescentToGround, ItEndsWhereThePathMeetsTheGround) {
  struct Case {
    const char* name;
    double start_m;
    std::function<double(double x)> ground;  // x: metres east of the start
    double seconds, east_m, altitude_m;      // the landing
    double tolerance_s;
  };
  const Case cases[] = {
      // 1200 - 5 t = 200 + 0.1 * 10 t
      {"a slope rising east", 1200, [](double x) { return 200 + 0.1 * x; }, 1000.0 / 6, 10000.0 / 6, 200 + 1000.0 / 6,
       0.01},
      {"past a cliff's edge", 1500, [](double x) { return x < 500 ? 1000.0 : 0.0; }, 300, 3000, 0, 0.01},
      {"on a cliff's top", 1500, [](double x) { return x < 2000 ? 1000.0 : 0.0; }, 100, 1000, 1000, 0.01},
      // The wall stands at 500 m east, 1400 m high: the payload reaches it at 1250 m.
      {"against a wall", 1500, [](double x) { return x < 500 ? 0.0 : 1400.0; }, 50, 500, 1250, 2.0},
      {"from above the highest ground", 12000, [](double) { return 0.0; }, 2400, 24000, 0, 0.01},
      {"from below the ground", 300, [](double) { return 400.0; }, 0, 0, 300, 0.0},
  };
  const auto rate = [](double) { return 5.0; };
  const auto wind = [](double) { return WindVector{10.0, 0.0}; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PredictedPoint> path;
    const auto ground = [&](double, double lon) { return c.ground(east_of_start(lon)); };
    const PathState s = descend_to_ground(PathState{kLat, kLon, c.start_m, 0}, rate, wind, ground, {}, &path);
    EXPECT_NEAR(s.seconds, c.seconds, c.tolerance_s);
    EXPECT_NEAR(east_of_start(s.longitude), c.east_m, 10 * c.tolerance_s + 0.5);
    EXPECT_NEAR(s.altitude, c.altitude_m, 5 * c.tolerance_s + 0.01);
    EXPECT_NEAR(s.latitude, kLat, 1e-9);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back().altitude, s.altitude) << "the path ends at the landing";
    EXPECT_EQ(path.back().seconds, s.seconds);
  }
}

}  // namespace
}  // namespace vorn::station
