#include "station/flight_summary.h"

#include <cmath>

namespace vorn::station {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kA = 6378137.0;             // WGS 84 semi-major axis, metres

}  // namespace

double ground_distance_m(double lat1, double lon1, double lat2, double lon2) {
  // Vincenty's inverse method on the WGS 84 ellipsoid.
  const double f = 1 / 298.257223563, b = kA * (1 - f);
  const double r = kPi / 180.0;
  const double L = std::remainder((lon2 - lon1) * r, 2 * kPi);
  const double U1 = std::atan((1 - f) * std::tan(lat1 * r)), U2 = std::atan((1 - f) * std::tan(lat2 * r));
  const double sU1 = std::sin(U1), cU1 = std::cos(U1), sU2 = std::sin(U2), cU2 = std::cos(U2);
  double lambda = L, sin_sigma = 0, cos_sigma = 1, sigma = 0, cos2_alpha = 1, cos_2sm = 0;
  for (int i = 0; i < 100; ++i) {
    const double sl = std::sin(lambda), cl = std::cos(lambda);
    sin_sigma = std::hypot(cU2 * sl, cU1 * sU2 - sU1 * cU2 * cl);
    if (sin_sigma == 0) return 0;  // the same point
    cos_sigma = sU1 * sU2 + cU1 * cU2 * cl;
    sigma = std::atan2(sin_sigma, cos_sigma);
    const double sin_alpha = cU1 * cU2 * sl / sin_sigma;
    cos2_alpha = 1 - sin_alpha * sin_alpha;
    cos_2sm = cos2_alpha != 0 ? cos_sigma - 2 * sU1 * sU2 / cos2_alpha : 0;
    const double C = f / 16 * cos2_alpha * (4 + f * (4 - 3 * cos2_alpha));
    const double previous = lambda;
    lambda = L + (1 - C) * f * sin_alpha *
                     (sigma + C * sin_sigma * (cos_2sm + C * cos_sigma * (-1 + 2 * cos_2sm * cos_2sm)));
    if (std::fabs(lambda - previous) < 1e-12) {
      const double u2 = cos2_alpha * (kA * kA - b * b) / (b * b);
      const double A = 1 + u2 / 16384 * (4096 + u2 * (-768 + u2 * (320 - 175 * u2)));
      const double B = u2 / 1024 * (256 + u2 * (-128 + u2 * (74 - 47 * u2)));
      const double ds = B * sin_sigma *
                        (cos_2sm + B / 4 * (cos_sigma * (-1 + 2 * cos_2sm * cos_2sm) -
                                            B / 6 * cos_2sm * (-3 + 4 * sin_sigma * sin_sigma) *
                                                (-3 + 4 * cos_2sm * cos_2sm)));
      return b * A * (sigma - ds);
    }
  }
  // Nearly antipodal points, where the method does not settle: the great
  // circle on the mean sphere is close enough for them.
  const double h = std::pow(std::sin((lat2 - lat1) * r / 2), 2) +
                   std::cos(lat1 * r) * std::cos(lat2 * r) * std::pow(std::sin(L / 2), 2);
  return 2 * 6371008.8 * std::asin(std::sqrt(std::fmin(1.0, h)));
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
