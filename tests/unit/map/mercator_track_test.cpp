// The thinned track: every point left out lies within half a pixel of the
// line drawn, the first and last points stay, a growing track is followed,
// and a track across the antimeridian stays one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "map/mercator_track.h"

namespace {

// Distance from p to the segment a-b, in world units.
double to_segment(map::WorldPoint p, map::WorldPoint a, map::WorldPoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

TEST(MercatorTrack, PointsLeftOutLieWithinHalfAPixelOfTheLineDrawn) {
  map::MercatorTrack track;
  std::mt19937 rng(7);
  std::normal_distribution<double> jitter(0, 2e-5);
  // A slow drift with a receiver's jitter: many fixes within a pixel of each other at low zoom.
  for (int i = 0; i < 20000; ++i) track.add(45.75 + i * 1e-5 + jitter(rng), 4.85 + i * 2e-5 + jitter(rng));
  for (int zoom : {6, 10, 14, 18}) {
    SCOPED_TRACE(zoom);
    const auto& kept = track.at_zoom(zoom);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front().x, track.points().front().x);
    if (zoom <= 10) {
      EXPECT_LT(kept.size(), track.size() / 5) << "a low zoom draws far fewer points";
    }
    // The line drawn: the kept points, then the track's last point.
    std::vector<map::WorldPoint> drawn(kept.begin(), kept.end());
    drawn.push_back(track.last());
    const double half_pixel = 0.5 / map::world_pixels(zoom);
    std::size_t segment = 0;
    for (const map::WorldPoint& p : track.points()) {
      // Points are in order along the line: look from the current segment on.
      while (segment + 1 < drawn.size() && drawn[segment + 1].x == p.x && drawn[segment + 1].y == p.y) ++segment;
      const std::size_t next = std::min(segment + 1, drawn.size() - 1);
      ASSERT_LE(to_segment(p, drawn[segment], drawn[next]), half_pixel * (1 + 1e-9));
    }
  }
}

TEST(MercatorTrack, FollowsAGrowingTrackAndStartsAfresh) {
  map::MercatorTrack track;
  for (int i = 0; i < 100; ++i) track.add(0, i * 0.01);
  const std::size_t before = track.at_zoom(12).size();
  for (int i = 100; i < 200; ++i) track.add(0, i * 0.01);
  const auto& kept = track.at_zoom(12);
  EXPECT_EQ(kept.size(), 2 * before) << "0.01 degree is 116 pixels at zoom 12: every point is kept";
  EXPECT_NEAR(kept.back().x, map::project(0, 1.99).x, 1e-15);
  track.clear();
  EXPECT_TRUE(track.at_zoom(12).empty());
  track.add(1, 1);
  EXPECT_EQ(track.at_zoom(12).size(), 1u);
}

TEST(MercatorTrack, RefusesWhatIsNoPositionAndUnwrapsTheAntimeridian) {
  map::MercatorTrack track;
  EXPECT_FALSE(track.add(91, 0));
  EXPECT_FALSE(track.add(0, 180.5));
  EXPECT_FALSE(track.add(NAN, 0));
  EXPECT_TRUE(track.empty());
  EXPECT_TRUE(track.add(-17, 179.8));
  EXPECT_TRUE(track.add(-17, -179.9));  // across the antimeridian, eastwards
  EXPECT_TRUE(track.add(-17, -179.6));
  const auto& p = track.points();
  EXPECT_GT(p[1].x, p[0].x);
  EXPECT_LT(p[1].x - p[0].x, 0.001) << "one step east, not a line across the world";
  EXPECT_NEAR(p[2].x, 1 + map::project(-17, -179.6).x, 1e-12);
  EXPECT_EQ(track.last_position().longitude, -179.6);
  EXPECT_EQ(track.first_position().longitude, 179.8);
}

}  // namespace
