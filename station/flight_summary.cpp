#include "station/flight_summary.h"

#include <cmath>

namespace vorn::station {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kA = 6378137.0;             // WGS 84 semi-major axis, metres
constexpr double kE2 = 6.69437999014e-3;     // first eccentricity squared

}  // namespace

double ground_distance_m(double lat1, double lon1, double lat2, double lon2) {
  const double r = kPi / 180.0;
  const double p1 = lat1 * r, p2 = lat2 * r;
  double dl = (lon2 - lon1) * r;
  dl = std::remainder(dl, 2 * kPi);
  // Gaussian radius sqrt(M N) at the mean latitude.
  const double s = std::sin((p1 + p2) / 2);
  const double w = 1 - kE2 * s * s;
  const double radius = kA * std::sqrt(1 - kE2) / w;
  const double h = std::pow(std::sin((p2 - p1) / 2), 2) + std::cos(p1) * std::cos(p2) * std::pow(std::sin(dl / 2), 2);
  return 2 * radius * std::asin(std::sqrt(std::fmin(1.0, h)));
}

void HorizontalSpeed::add(const FlightPoint& p) {
  if (!ref_ || p.t < ref_->t) {
    ref_ = p;
    return;
  }
  const double dt = p.t - ref_->t;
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
