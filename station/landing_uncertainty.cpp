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
// at the pad, the law --calibrate gives from the same flights and the
// descent's wind correction at its default: the
// distance from each checkpoint's predicted landing to the true touchdown,
// checkpoints every 100 m of height above the ground (descent: the first
// descent prediction at or below each 100 m after the burst; burst at: the
// first at or above each on the way up; burst now: the same over the last
// 600 s before the burst, where bursting "now" is close to what happened),
// and of each band the 75th percentile of those errors. The true landing
// was then inside the radius at 60-90 % of each band's checkpoints.
constexpr Band kDescent[] = {{0, 192},     {500, 325},   {1000, 732},   {2000, 1099},
                              {3500, 1624}, {5000, 1275}, {7500, 1366},  {10000, 1945},
                              {15000, 1952}, {20000, 2260}, {25000, 2359}};
// Near the bursts only (the last 600 s of each ascent: 18-28 km above the ground).
constexpr Band kBurstNow[] = {{15000, 1781}, {20000, 3665}, {25000, 1982}};
// Rising to the set burst altitude (30,000 m) with the winds measured so
// far: tens of kilometres until the winds above are measured.
constexpr Band kBurstAt[] = {{0, 287165},     {500, 109121},   {1000, 64757},  {2000, 49731},
                             {3500, 59624},   {5000, 103373},  {7500, 100797}, {10000, 78734},
                             {15000, 26290},  {20000, 7572},   {25000, 4252}};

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
