// Web Mercator against values worked out by hand and the tile grid's corners.
#include <gtest/gtest.h>

#include <cmath>

#include "map/web_mercator.h"
#include "tests/support/case_print.h"

namespace {

TEST(WebMercator, KnownPointsOfTheWorld) {
  struct Case {
    double lat, lon, x, y;
  };
  const double edge = map::kMaxLatitude;
  // y of 45 degrees north: 0.5 - ln(tan(67.5 deg)) / (2 pi) = 0.5 - 0.881373587 / 6.283185307.
  const double y45 = 0.5 - 0.88137358701954302 / 6.2831853071795865;
  for (const Case& c : {Case{0, 0, 0.5, 0.5}, Case{0, -180, 0, 0.5}, Case{0, 180, 1, 0.5}, Case{edge, 0, 0.5, 0},
                        Case{-edge, 90, 0.75, 1}, Case{45, -90, 0.25, y45}, Case{-45, 45, 0.625, 1 - y45},
                        Case{89.9, 0, 0.5, 0}, Case{-90, 0, 0.5, 1}}) {
    SCOPED_TRACE(testing::Message() << c.lat << ", " << c.lon);
    const map::WorldPoint p = map::project(c.lat, c.lon);
    EXPECT_NEAR(p.x, c.x, 1e-12);
    EXPECT_NEAR(p.y, c.y, 1e-12) << "beyond the square world's edge a latitude is brought to it";
  }
}

TEST(WebMercator, UnprojectIsTheInverseAndKeepsTheTurnOfTheWorld) {
  for (double lat : {-85.0, -45.5, 0.0, 12.25, 45.75, 84.9})
    for (double lon : {-179.99, -4.8, 0.0, 4.85, 179.99, 190.0}) {
      const map::LatLon back = map::unproject(map::project(lat, lon));
      EXPECT_NEAR(back.latitude, lat, 1e-10);
      EXPECT_NEAR(back.longitude, lon, 1e-10);
    }
}

TEST(WebMercator, MetresPerPixelAndTileAddressing) {
  // The equator at zoom 0: the whole circumference over 256 pixels.
  EXPECT_NEAR(map::metres_per_pixel(0, 0), 2 * M_PI * 6378137.0 / 256, 1e-6);
  EXPECT_NEAR(map::metres_per_pixel(60, 10), 2 * M_PI * 6378137.0 * 0.5 / (256 * 1024), 1e-9);
  EXPECT_EQ(map::world_pixels(3), 2048);
  // TMS rows count from the south.
  EXPECT_EQ(map::tms_row(0, 0), 0);
  EXPECT_EQ(map::tms_row(3, 0), 7);
  EXPECT_EQ(map::tms_row(3, 7), 0);
  EXPECT_EQ(map::tms_row(12, 1433), 4096 - 1 - 1433);
  EXPECT_EQ(map::wrap_column(3, -1), 7);
  EXPECT_EQ(map::wrap_column(3, 8), 0);
  EXPECT_EQ(map::wrap_column(3, 13), 5);
  // Distinct keys, distinct ids (the cache's key).
  EXPECT_NE(map::tile_id({1, 0, 1}), map::tile_id({1, 1, 0}));
  EXPECT_NE(map::tile_id({2, 1, 1}), map::tile_id({1, 1, 1}));
}

}  // namespace
