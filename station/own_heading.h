#pragma once
// Which way the chase car is heading, from its own last positions (gpsd's):
// the bearing from the latest position at least 20 m behind the newest one,
// taken within the last 30 s. A car that has not covered 20 m in 30 s, or
// whose newest position is older than 10 s, is not moving: no heading (a
// car standing still has none, and GPS noise would make one up).
// Plain C++, no Qt.
#include <deque>
#include <optional>

#include "station/records.h"

namespace vorn::station {

class OwnHeading {
 public:
  static constexpr double kMinDistanceM = 20;
  static constexpr double kWindowS = 30;
  static constexpr double kFreshS = 10;

  // A position of the car taken at AT; one taken at the same time as the
  // newest, or before it, is ignored.
  void add(double latitude_deg, double longitude_deg, Clock::time_point at);
  void clear() { positions_.clear(); }
  // Degrees clockwise from true north, [0, 360), when the car is moving at NOW.
  std::optional<double> heading_deg(Clock::time_point now) const;

 private:
  struct Taken {
    double latitude = 0, longitude = 0;
    Clock::time_point at;
  };
  std::deque<Taken> positions_;
};

}  // namespace vorn::station
