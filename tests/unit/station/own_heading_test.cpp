// The chase car's heading from its own positions, on a clock the test owns:
// a bearing only once it has covered 20 m, none when it stands or its
// positions stop.
#include "station/own_heading.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vorn::station::Clock;
using vorn::station::OwnHeading;

const Clock::time_point t0{};
Clock::time_point at(double s) { return t0 + std::chrono::milliseconds(std::lround(s * 1000)); }

// Metres east and north of 45.7 N, 4.8 E (a small patch: flat enough).
constexpr double kLat = 45.7, kLon = 4.8;
double lat(double north_m) { return kLat + north_m / 111132.0; }
double lon(double east_m) { return kLon + east_m / (111320.0 * std::cos(kLat * M_PI / 180)); }

TEST(OwnHeading, TheBearingOfTheLastTwentyMetres) {
  OwnHeading h;
  EXPECT_FALSE(h.heading_deg(at(0))) << "no position";
  // Driving north-east at 10 m/s, a position a second.
  for (int s = 0; s <= 5; ++s) h.add(lat(7.07 * s), lon(7.07 * s), at(s));
  ASSERT_TRUE(h.heading_deg(at(5)));
  EXPECT_NEAR(*h.heading_deg(at(5)), 45, 0.5);
  // A turn to the west: the heading follows once 20 m are covered that way.
  for (int s = 6; s <= 9; ++s) h.add(lat(35.35), lon(35.35 - 10 * (s - 5)), at(s));
  ASSERT_TRUE(h.heading_deg(at(9)));
  EXPECT_NEAR(*h.heading_deg(at(9)), 270, 0.5);
  // The positions stop coming: no heading past 10 s.
  EXPECT_TRUE(h.heading_deg(at(19)));
  EXPECT_FALSE(h.heading_deg(at(19.5)));
}

TEST(OwnHeading, NoneWhileStandingOrCreeping) {
  OwnHeading h;
  // GPS noise of a few metres round a parked car for a minute.
  for (int s = 0; s < 60; ++s) h.add(lat((s % 3) * 2.0), lon((s % 5) * 1.5), at(s));
  EXPECT_FALSE(h.heading_deg(at(59)));
  // 15 m in 30 s is not driving; 20 m more within 30 s is.
  OwnHeading slow;
  for (int s = 0; s <= 60; ++s) slow.add(lat(0.5 * s), lon(0), at(s));
  EXPECT_FALSE(slow.heading_deg(at(60)));
  slow.add(lat(30 + 25), lon(0), at(61));
  ASSERT_TRUE(slow.heading_deg(at(61)));
  EXPECT_NEAR(*slow.heading_deg(at(61)), 0, 0.5);
  // A position out of order is ignored, not taken as the newest.
  slow.add(lat(-500), lon(0), at(50));
  EXPECT_NEAR(*slow.heading_deg(at(61)), 0, 0.5);
  slow.clear();
  EXPECT_FALSE(slow.heading_deg(at(61)));
}

}  // namespace
