// The view: screen positions against the world, zoom around the mouse,
// pan, and the tiles that cover it.
#include <gtest/gtest.h>

#include <cmath>

#include "map/map_view.h"

namespace {

TEST(MapView, ScreenPositionsFollowTheWorldPixels) {
  // Lyon's neighbourhood at zoom 11 in a 1000 x 700 view.
  const map::WorldPoint c = map::project(45.75, 4.85);
  const map::MapView v(c, 11, 1000, 700);
  const double w = 256.0 * 2048;
  // The origin is a whole pixel, and the centre is within half a pixel of the view's middle.
  EXPECT_EQ(v.origin_x(), std::floor(v.origin_x()));
  const map::ScreenPoint s = v.to_screen(c);
  EXPECT_NEAR(s.x, 500, 0.5);
  EXPECT_NEAR(s.y, 350, 0.5);
  // A point 100 world pixels east and 50 south is 100 and 50 screen pixels away.
  const map::ScreenPoint t = v.to_screen({c.x + 100 / w, c.y + 50 / w});
  EXPECT_NEAR(t.x - s.x, 100, 1e-6);
  EXPECT_NEAR(t.y - s.y, 50, 1e-6);
  // And back.
  const map::WorldPoint back = v.to_world(t.x, t.y);
  EXPECT_NEAR(back.x, c.x + 100 / w, 1e-12);
  EXPECT_NEAR(back.y, c.y + 50 / w, 1e-12);
}

TEST(MapView, ZoomKeepsThePointUnderTheMouse) {
  map::MapView v(map::project(45.75, 4.85), 11, 1000, 700);
  struct Case {
    double x, y;
    int steps;
  };
  for (const Case& c : {Case{100, 80, 1}, Case{900, 650, -2}, Case{500, 350, 3}, Case{0, 0, -1}}) {
    const map::WorldPoint under = v.to_world(c.x, c.y);
    const int before = v.zoom();
    v.zoom_at(c.x, c.y, c.steps);
    EXPECT_EQ(v.zoom(), before + c.steps);
    const map::ScreenPoint s = v.to_screen(under);
    EXPECT_NEAR(s.x, c.x, 1.0) << "within the pixel the origin is rounded to";
    EXPECT_NEAR(s.y, c.y, 1.0);
  }
  v.zoom_at(10, 10, 100);
  EXPECT_EQ(v.zoom(), map::kMaxZoom);
  v.zoom_at(10, 10, -100);
  EXPECT_EQ(v.zoom(), map::MapView::kMinZoom);
}

TEST(MapView, PanMovesTheMapWithTheMouseAndWrapsTheWorld) {
  map::MapView v(map::project(45.75, 4.85), 11, 1000, 700);
  const map::WorldPoint p = v.to_world(300, 200);
  v.pan(40, -25);
  const map::ScreenPoint s = v.to_screen(p);
  EXPECT_NEAR(s.x, 340, 1.0);
  EXPECT_NEAR(s.y, 175, 1.0);

  // Near the antimeridian a point just east of it is drawn just right of the centre.
  map::MapView a(map::project(0, 179.9), 8, 800, 600);
  const map::ScreenPoint east = a.to_screen(map::project(0, -179.9));
  EXPECT_GT(east.x, 400);
  EXPECT_LT(east.x, 400 + 0.21 / 360 * 256 * 256 + 1);
}

TEST(MapView, VisibleTilesCoverTheViewOnWholePixels) {
  const map::MapView v(map::project(45.75, 4.85), 11, 1000, 700);
  const auto tiles = v.visible_tiles();
  ASSERT_FALSE(tiles.empty());
  // Every pixel of the view is in exactly one tile.
  for (int y : {0, 350, 699})
    for (int x : {0, 500, 999}) {
      int covering = 0;
      for (const auto& t : tiles)
        if (x >= t.left && x < t.left + 256 && y >= t.top && y < t.top + 256) ++covering;
      EXPECT_EQ(covering, 1) << x << "," << y;
    }
  for (const auto& t : tiles) {
    EXPECT_EQ(t.left, std::floor(t.left));
    // The tile's corner is where its world pixels put it.
    const map::ScreenPoint corner = v.to_screen({t.key.x / 2048.0, t.key.y / 2048.0});
    EXPECT_NEAR(corner.x, t.left, 1e-6);
    EXPECT_NEAR(corner.y, t.top, 1e-6);
  }
  // Zoom 1: the world is 512 pixels, rows beyond it are left out, columns wrap.
  const map::MapView world({0.5, 0.5}, 1, 1500, 700);
  for (const auto& t : world.visible_tiles()) {
    EXPECT_GE(t.key.y, 0);
    EXPECT_LE(t.key.y, 1);
    EXPECT_GE(t.key.x, 0);
    EXPECT_LE(t.key.x, 1);
  }
  EXPECT_EQ(world.visible_tiles().size(), 2u * 6u) << "1500 pixels from -494: six columns, the world's two three times";
}

}  // namespace
