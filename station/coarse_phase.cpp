#include "station/coarse_phase.h"

#include <cmath>

#include "station/flight_phase.h"

namespace vorn::station {
namespace {

// The rate between fixes at least this far apart (closer ones measure the
// receiver's scatter: 2 m between fixes a second apart is no climb).
constexpr double kRateSeconds = 10.0;
constexpr double kClimb = 1.5;          // m/s
constexpr double kStill = 0.5;          // m/s
constexpr double kBelowHighest = 300.0;  // m, two fixes in a row: the fall

}  // namespace

void CoarsePhase::step(double t, double altitude, FlightPhase tracked) {
  std::optional<double> rate;
  if (last_ && t - last_->first >= kRateSeconds) rate = (altitude - last_->second) / (t - last_->first);
  last_ = std::make_pair(t, altitude);
  if (!climb_seen_ &&
      (tracked == FlightPhase::Ascent || tracked == FlightPhase::Float || (rate && *rate > kClimb))) {
    climb_seen_ = true;
    if (resting_altitude_ && tracked != FlightPhase::Ascent && tracked != FlightPhase::Float)
      climb_start_altitude_ = resting_altitude_;
  }
  if (!climb_seen_) resting_altitude_ = altitude;
  if (tracked == FlightPhase::Descent || tracked == FlightPhase::Landed) fall_seen_ = true;
  if (climb_seen_ && !fall_seen_) {
    if (!highest_ || altitude > highest_->second) highest_ = std::make_pair(t, altitude);
    below_highest_ = altitude <= highest_->second - kBelowHighest ? below_highest_ + 1 : 0;
    if (below_highest_ >= 2) {
      fall_seen_ = true;
      burst_t_ = highest_->first;
    }
  }
  if (tracked == FlightPhase::Landed) landed_seen_ = true;
  else if (fall_seen_ && tracked != FlightPhase::Descent && rate && std::fabs(*rate) < kStill) landed_seen_ = true;
  else if (landed_seen_ && rate && std::fabs(*rate) > kClimb) landed_seen_ = false;  // it was not down yet

  if (landed_seen_) phase_ = FlightPhase::Landed;
  else if (fall_seen_) phase_ = FlightPhase::Descent;
  else if (tracked != FlightPhase::Unknown) phase_ = tracked;
  else phase_ = climb_seen_ ? FlightPhase::Ascent : FlightPhase::Unknown;
}

}  // namespace vorn::station
