#include "station/landing_uncertainty.h"

#include <cstddef>

namespace vorn::station {
namespace {

struct Band {
  double low_m;     // lower edge of the band of height above the ground
  double radius_m;  // the 75th percentile of the errors measured in it
};

// Measured with bench/prediction/real_flights.py --bands on the three
// shared real flights (a 1,592 m pad, bursts at 20.7-29.7 km), the ground
// at the pad and the law --calibrate gives from the same flights: the
// distance from each checkpoint's predicted landing to the true touchdown,
// checkpoints every 100 m of height above the ground (descent: the first
// descent prediction at or below each 100 m after the burst; burst at: the
// first at or above each on the way up; burst now: the same over the last
// 600 s before the burst, where bursting "now" is close to what happened),
// and of each band the 75th percentile of those errors. The true landing
// was then inside the radius at 60-90 % of each band's checkpoints.
constexpr Band kDescent[] = {{0, 191},     {500, 324},   {1000, 731},   {2000, 1112},
                              {3500, 1645}, {5000, 1316}, {7500, 1425},  {10000, 2080},
                              {15000, 2080}, {20000, 2272}, {25000, 2366}};
// Near the bursts only (the last 600 s of each ascent: 18-28 km above the ground).
constexpr Band kBurstNow[] = {{15000, 1776}, {20000, 3666}, {25000, 1989}};
// Rising to the set burst altitude (30,000 m) with the winds measured so
// far: tens of kilometres until the winds above are measured.
constexpr Band kBurstAt[] = {{0, 287130},     {500, 109119},   {1000, 64779},  {2000, 49703},
                             {3500, 59600},   {5000, 103211},  {7500, 100634}, {10000, 78600},
                             {15000, 26257},  {20000, 7555},   {25000, 4254}};

// The radius of the band h lies in (the lowest below it): the coverage is
// then the band's own, as measured; a value between bands would move it.
template <std::size_t N>
double along(const Band (&bands)[N], double h) {
  std::size_t i = 0;
  while (i + 1 < N && h >= bands[i + 1].low_m) ++i;
  return bands[i].radius_m;
}

}  // namespace

double landing_uncertainty_m(PredictionKind kind, double height_above_ground_m) {
  switch (kind) {
    case PredictionKind::Descent: return along(kDescent, height_above_ground_m);
    case PredictionKind::BurstAt: return along(kBurstAt, height_above_ground_m);
    case PredictionKind::BurstNow:
      // Measured only near the bursts; lower down, a burst now falls as a
      // descent from there: the descent's radius.
      if (height_above_ground_m >= kBurstNow[0].low_m) return along(kBurstNow, height_above_ground_m);
      return along(kDescent, height_above_ground_m);
  }
  return 0;
}

}  // namespace vorn::station
