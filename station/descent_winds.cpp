/*
 * Keeps running sums of how far the payload drifted beyond what the ascent's wind accounts for,
 * and turns them into a mean wind change and the share of it that applies deeper down.
 */
#include "station/descent_winds.h"

#include <algorithm>
#include <cmath>

namespace vorn::station {

void DescentWindCorrection::add(double t, const WindVector& moved, double dt, const WindVector& ascent) {
  if (!(dt > 0)) return;
  const Sample s{t, moved.east - ascent.east * dt, moved.north - ascent.north * dt, dt};
  window_.push_back(s);
  east_ += s.east, north_ += s.north, dt_ += s.dt;
  seconds_ += dt;
  while (window_.size() > 1 && window_.front().t < t - kWindowSeconds) {
    const Sample& old = window_.front();
    east_ -= old.east, north_ -= old.north, dt_ -= old.dt;
    window_.pop_front();
  }
}

WindVector DescentWindCorrection::difference() const {
  if (!(dt_ > 0)) return {};
  const double ramp = std::min(1.0, seconds_ / kRampSeconds);
  // With 60 s measured and 300 m of excess eastward drift, the mean is 5 m/s and the ramp halves
  // it to 2.5.
  return {ramp * east_ / dt_, ramp * north_ / dt_};
}

double DescentWindCorrection::carried(double depth_m, double fade_m) {
  if (fade_m == 0) return 0;
  if (fade_m < 0) return 1;
  return std::exp(-std::max(depth_m, 0.0) / fade_m);
}

}  // namespace vorn::station
