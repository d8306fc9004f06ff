#pragma once
// The tracker's second reading of the phase, for the landing predictor: the
// tracker's own phase, and where its speed window cannot say (fixes farther
// apart than a few seconds, an APRS position every 30 s) a coarser rule of the
// same kind, read from the rate between fixes at least 10 s apart:
//   climbing faster than 1.5 m/s is an ascent (the last fix before the climb
//   its ground when no launch was told),
//   two fixes in a row 300 m below the highest is a burst at the highest fix,
//   a fall slower than 0.5 m/s has landed, and a climb faster than 1.5 m/s
//   after that says it was not down yet.
// Plain C++, no Qt. It lives inside the flight phase tracker (flight_phase.h).
#include <optional>
#include <utility>

namespace vorn::station {

enum class FlightPhase;

class CoarsePhase {
 public:
  void restart() { *this = CoarsePhase{}; }
  // After the tracker took a position (time carried on past midnight, metres),
  // with the tracker's phase then.
  void step(double t, double altitude, FlightPhase tracked);

  FlightPhase phase() const { return phase_; }
  // The time of the highest fix, once the coarse rule saw the fall.
  std::optional<double> burst_t() const { return burst_t_; }
  // The last fix's altitude before the climb, when the climb was seen
  // without the tracker in ascent (no launch told).
  std::optional<double> climb_start_altitude() const { return climb_start_altitude_; }

 private:
  FlightPhase phase_{};
  std::optional<std::pair<double, double>> last_;     // time and altitude of the last position
  std::optional<std::pair<double, double>> highest_;  // of the highest fix before the fall
  std::optional<double> resting_altitude_;  // the last fix before a climb was seen
  std::optional<double> burst_t_, climb_start_altitude_;
  bool climb_seen_ = false, fall_seen_ = false, landed_seen_ = false;
  int below_highest_ = 0;
};

}  // namespace vorn::station
