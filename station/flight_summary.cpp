/*
 * Keeps running measures of a flight as its fixes arrive, then answers questions about the
 * landing. Samples go into a ring that both const queries walk backwards from the newest, so they
 * must be added in time order.
 */
#include "station/flight_summary.h"

#include <cmath>
#include <optional>

#include "geo/geodesy.h"

namespace vorn::station {
double ground_distance_m(double lat1, double lon1, double lat2, double lon2) {
  const std::optional<geo::Geodesic> g = geo::geodesic_inverse(lat1, lon1, lat2, lon2);
  // Without a geodesic the distance counts as 0 m.
  return g ? g->distance_m : 0;
}

void HorizontalSpeed::add(const FlightPoint& p) {
  if (!ref_ || p.t < ref_->t) {
    ref_ = p;
    return;
  }
  const double dt = p.t - ref_->t;
  // The reference stays put, so close fixes add up: at one fix a second, the tenth after it is
  // measured.
  if (dt < 10) return;
  if (dt <= 300) {
    const double v = ground_distance_m(ref_->latitude, ref_->longitude, p.latitude, p.longitude) / dt;
    if (!max_ || v > *max_) max_ = v;
  }
  ref_ = p;
}

void DescentTrace::add(double t, double altitude) {
  samples_[n_ % kCapacity] = {t, altitude};
  ++n_;
}

// With landing at 100 m and altitudes 102, 115, 108, 130, 140 from the newest back, 115 is
// bridged, 130 ends the run and the time of 108 is returned.
std::optional<double> DescentTrace::touchdown(double landing_altitude) const {
  const std::size_t kept = n_ < kCapacity ? n_ : kCapacity;
  std::optional<double> t;
  for (std::size_t k = 1; k <= kept; ++k) {
    const Sample& s = samples_[(n_ - k) % kCapacity];
    if (s.altitude <= landing_altitude + 10.0) {
      t = s.t;
      continue;
    }
    // Above: the end of the run, unless the fix before is down again.
    if (k == kept || samples_[(n_ - k - 1) % kCapacity].altitude > landing_altitude + 10.0) break;
  }
  return t;
}

std::optional<double> DescentTrace::rate_near_ground(double landing_t, double landing_altitude) const {
  const std::size_t kept = n_ < kCapacity ? n_ : kCapacity;
  for (std::size_t k = 1; k <= kept; ++k) {
    const Sample& s = samples_[(n_ - k) % kCapacity];
    if (s.altitude >= landing_altitude + 1000.0 && s.t < landing_t)
      return (s.altitude - landing_altitude) / (landing_t - s.t);
  }
  if (kept == 0) return std::nullopt;
  const Sample& first = samples_[(n_ - kept) % kCapacity];
  if (first.altitude < landing_altitude + 100.0 || first.t >= landing_t) return std::nullopt;
  return (first.altitude - landing_altitude) / (landing_t - first.t);
}

}  // namespace vorn::station
