#pragma once
// The summary of a flight as the phase tracker sees it, and the small
// measures it is made of: the distance between two fixes, the fastest
// horizontal speed, the descent rate near the ground. Plain C++, no Qt.
#include <array>
#include <optional>
#include <string>

namespace vorn::station {

// A point of the flight: UTC time (seconds, counted on from the first fix's
// day, so past midnight it goes beyond 86400), position, altitude.
struct FlightPoint {
  double t = 0;
  double latitude = 0;   // decimal degrees, north positive
  double longitude = 0;  // decimal degrees, east positive
  double altitude = 0;   // metres
};

// Everything here is missing (nothing) until it happened; UTC times are
// seconds of the day, as a GGA sentence gives them.
struct FlightSummary {
  std::optional<double> launch_utc, launch_altitude_m, launch_latitude, launch_longitude;
  std::optional<double> burst_utc, burst_altitude_m, burst_latitude, burst_longitude;
  std::optional<double> float_utc, float_altitude_m;
  std::optional<double> landing_utc, landing_altitude_m, landing_latitude, landing_longitude;
  std::optional<double> max_altitude_m, max_altitude_utc;  // the highest accepted fix
  std::optional<double> duration_s;                        // launch to landing
  // Mean rate of climb from the launch (or the first fix of the ascent when
  // the launch was not seen) to the burst (or the highest fix so far), m/s.
  std::optional<double> ascent_rate_m_s;
  // Mean rate of fall, positive, over the last 1,000 m above the landing
  // altitude (over what was seen of the descent when that is less, from
  // 100 m on), m/s.
  std::optional<double> descent_rate_m_s;
  // The fastest ground speed between accepted fixes at least 10 s apart
  // (closer fixes would measure the receiver's jitter), m/s.
  std::optional<double> max_horizontal_speed_m_s;
  std::optional<double> ground_distance_m;  // launch point to landing point
  long fixes_accepted = 0;
  long fixes_rejected = 0;  // the sum of the six below
  long rejected_checksum = 0;     // checksum missing or wrong
  long rejected_no_altitude = 0;  // a position without an altitude
  long rejected_time = 0;         // UTC time going backwards or repeated
  long rejected_jump = 0;         // a jump no balloon makes in that time
  long rejected_altitude = 0;     // an altitude no balloon reaches
  long rejected_zero_position = 0;  // latitude and longitude both 0
  long other_aprs_reports = 0;    // APRS positions of other sources than the payload
  std::string payload_callsign;   // the payload's APRS source, when known
};

// Distance on the ground between two points, metres: the geodesic on the
// WGS 84 ellipsoid (Vincenty's method, to the millimetre; nearly antipodal
// points, where it does not settle, get the great circle of the mean sphere).
double ground_distance_m(double lat1, double lon1, double lat2, double lon2);

// The fastest horizontal speed, measured between fixes at least 10 s and at
// most 300 s apart.
class HorizontalSpeed {
 public:
  void reset() { ref_.reset(), max_.reset(); }
  void add(const FlightPoint& p);
  std::optional<double> max() const { return max_; }

 private:
  std::optional<FlightPoint> ref_;
  std::optional<double> max_;
};

// The fixes of the descent (the latest few thousand), for its rate near the ground.
class DescentTrace {
 public:
  void reset() { n_ = 0; }
  void add(double t, double altitude);
  // The mean rate of fall from the last fix at least 1,000 m above the
  // landing point (or from the first kept, if at least 100 m above) to it.
  std::optional<double> rate_near_ground(double landing_t, double landing_altitude) const;
  // The touchdown: the first fix of the last run of fixes no more than 10 m
  // above the landing altitude (a lone fix above it does not end the run).
  std::optional<double> touchdown(double landing_altitude) const;

 private:
  static constexpr std::size_t kCapacity = 4096;
  struct Sample {
    double t, altitude;
  };
  std::array<Sample, kCapacity> samples_{};
  std::size_t n_ = 0;  // samples added; the ring keeps the last kCapacity
};

}  // namespace vorn::station
