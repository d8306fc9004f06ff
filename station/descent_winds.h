#pragma once
// The change of the wind since the ascent, measured on the way down. Each
// pair of descent fixes drifted with the wind at its height as it is now; the
// ascent measured the same height an hour or two earlier. The mean difference
// over the last minutes of the fall corrects the ascent's winds below the
// payload, fading with the depth below it (the air just below has changed as
// the air just measured has; the air near the ground much less surely, but on
// real flights the morning's low winds changed the most, so the fade is slow).
//
// The correction comes in over the first minutes of the measured fall, as
// the descent law does (descent_law.h), so that a prediction moves no more
// than the data warrant from one fix to the next. Plain C++, no Qt.
#include <deque>

#include "station/wind_profile.h"

namespace vorn::station {

class DescentWindCorrection {
 public:
  // The mean over the last kWindowSeconds of fall; in full after kRampSeconds
  // of it (before, in proportion).
  static constexpr double kWindowSeconds = 300.0;
  static constexpr double kRampSeconds = 120.0;

  // A pair of descent fixes dt seconds apart that moved by `moved` metres
  // east and north, at a height where the ascent measured `ascent` (m/s).
  // A pair whose time is not positive is ignored; `t` is the later fix's.
  void add(double t, const WindVector& moved, double dt, const WindVector& ascent);
  void clear() { *this = DescentWindCorrection{}; }

  // Whether any fall was measured.
  bool active() const { return seconds_ > 0; }
  // Seconds of fall measured in all.
  double seconds() const { return seconds_; }
  // The wind now minus the ascent's, at the payload, ramped in (m/s).
  WindVector difference() const;
  // The fraction of the difference carried to `depth_m` below the payload,
  // for a fade of `fade_m` metres (0: none carried; below zero: no fade).
  static double carried(double depth_m, double fade_m);

 private:
  struct Sample {
    double t, east, north, dt;  // the difference's displacement over dt
  };
  std::deque<Sample> window_;
  double east_ = 0, north_ = 0, dt_ = 0;  // sums over the window
  double seconds_ = 0;
};

}  // namespace vorn::station
