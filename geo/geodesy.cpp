#include "geo/geodesy.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace geo {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;
constexpr double kA = kWgs84A;
constexpr double kF = kWgs84F;
constexpr double kB = kA * (1.0 - kF);                    // polar radius, metres
constexpr double kEp2 = (kA * kA - kB * kB) / (kB * kB);  // second eccentricity squared

// Vincenty's iteration stops when the longitude on the auxiliary sphere moves
// less than this (radians: about 0.006 mm on the ground); an iteration that
// has not got there after kMaxIterations is left to the bisection. Away from
// the antipode it converges in a handful of steps.
constexpr double kTolerance = 1e-12;
constexpr int kMaxIterations = 60;

// Sine and cosine of an angle, or of a unit vector's components.
struct SinCos {
  double s, c;
};

// The reduced (parametric) latitude beta, tan(beta) = (1 - f) tan(phi),
// without a tangent: finite at the poles, where cos(phi) is a tiny positive
// number that keeps the meridian of the given longitude.
SinCos reduced_latitude(double lat_deg) {
  const double s = (1.0 - kF) * std::sin(lat_deg * kDeg), c = std::cos(lat_deg * kDeg);
  const double h = std::sqrt(s * s + c * c);  // between 1 - f and 1: no overflow for hypot to guard
  return {s / h, c / h};
}

// The longitude on the auxiliary sphere minus that on the ellipsoid, for a
// geodesic whose azimuth at the equator has sine sin_alpha0 and squared
// cosine cos2_alpha0, of arc sigma (with its sine and cosine) and cos2sm the
// cosine of twice the arc from the equator to its midpoint (Vincenty 1975,
// his equations (10) and (11)).
double longitude_excess(double sin_alpha0, double cos2_alpha0, double sigma, double sin_sigma, double cos_sigma,
                        double cos2sm) {
  const double c = kF / 16.0 * cos2_alpha0 * (4.0 + kF * (4.0 - 3.0 * cos2_alpha0));
  return (1.0 - c) * kF * sin_alpha0 *
         (sigma + c * sin_sigma * (cos2sm + c * cos_sigma * (-1.0 + 2.0 * cos2sm * cos2sm)));
}

// The geodesic's length in metres for the same quantities (Vincenty's
// equations (3), (4), (6) and (19)).
double geodesic_length(double cos2_alpha0, double sigma, double sin_sigma, double cos_sigma, double cos2sm) {
  const double u2 = cos2_alpha0 * kEp2;
  const double a = 1.0 + u2 / 16384.0 * (4096.0 + u2 * (-768.0 + u2 * (320.0 - 175.0 * u2)));
  const double b = u2 / 1024.0 * (256.0 + u2 * (-128.0 + u2 * (74.0 - 47.0 * u2)));
  const double c2 = cos2sm * cos2sm;
  const double delta_sigma =
      b * sin_sigma *
      (cos2sm + b / 4.0 *
                    (cos_sigma * (-1.0 + 2.0 * c2) -
                     b / 6.0 * cos2sm * (-3.0 + 4.0 * sin_sigma * sin_sigma) * (-3.0 + 4.0 * c2)));
  return kB * a * (sigma - delta_sigma);
}

// Azimuths in radians.
struct Solution {
  double distance_m, alpha1, alpha2;
};

// Vincenty's inverse: iterate on the longitude difference lambda of the
// auxiliary sphere. Nothing when it does not converge or when lambda leaves
// [-pi, pi] (nearly antipodal points).
//   l: longitude difference on the ellipsoid, radians, in [-pi, pi]
std::optional<Solution> vincenty(SinCos u1, SinCos u2, double l) {
  double lambda = l;
  for (int i = 0; i < kMaxIterations; ++i) {
    const double sl = std::sin(lambda), cl = std::cos(lambda);
    const double t1 = u2.c * sl, t2 = u1.c * u2.s - u1.s * u2.c * cl;
    const double sin_sigma = std::sqrt(t1 * t1 + t2 * t2);  // of unit vectors' components
    const double cos_sigma = u1.s * u2.s + u1.c * u2.c * cl;
    if (sin_sigma == 0.0) {
      if (cos_sigma > 0.0) return Solution{0.0, 0.0, 0.0};  // the same point
      return std::nullopt;                                  // antipodal on the sphere: no direction
    }
    const double sigma = std::atan2(sin_sigma, cos_sigma);
    const double sin_alpha0 = u1.c * u2.c * sl / sin_sigma;
    const double cos2_alpha0 = 1.0 - sin_alpha0 * sin_alpha0;
    // On the equator (cos2_alpha0 = 0) the midpoint term drops out.
    const double cos2sm = cos2_alpha0 != 0.0 ? cos_sigma - 2.0 * u1.s * u2.s / cos2_alpha0 : 0.0;
    const double next = l + longitude_excess(sin_alpha0, cos2_alpha0, sigma, sin_sigma, cos_sigma, cos2sm);
    if (!(std::fabs(next) <= kPi)) return std::nullopt;
    const bool converged = std::fabs(next - lambda) < kTolerance;
    lambda = next;
    if (converged)
      return Solution{geodesic_length(cos2_alpha0, sigma, sin_sigma, cos_sigma, cos2sm), std::atan2(t1, t2),
                      std::atan2(u1.c * sl, -u1.s * u2.c + u1.c * u2.s * cl)};
  }
  return std::nullopt;
}

// The inverse by bisection on the azimuth at the first point, for the pairs
// Vincenty's iteration does not solve. The points are first put in the
// standard order: |lat1| >= |lat2|, lat1 <= 0, longitude difference >= 0.
// Then the geodesic leaving point 1 with azimuth alpha1 in [0, pi] meets the
// latitude of point 2 first heading north (cos alpha2 >= 0), and the
// longitude difference at that meeting grows monotonically from 0 (alpha1 =
// 0, due north) to pi (alpha1 = pi, due south over the pole); the alpha1
// that gives the wanted difference is found by halving that interval.
//   l: longitude difference, radians, in [-pi, pi]
Solution bisection(double lat1_deg, double lat2_deg, double l) {
  const bool swapped = std::fabs(lat2_deg) > std::fabs(lat1_deg);
  if (swapped) {
    std::swap(lat1_deg, lat2_deg);
    l = -l;
  }
  const bool lat_flipped = lat1_deg > 0.0;
  if (lat_flipped) {
    lat1_deg = -lat1_deg;
    lat2_deg = -lat2_deg;
  }
  const bool lon_flipped = l < 0.0;
  if (lon_flipped) l = -l;

  SinCos b1 = reduced_latitude(lat1_deg);
  const SinCos b2 = reduced_latitude(lat2_deg);
  b1.s = -std::fabs(b1.s);  // -0 on the equator, so that a southward start measures its arc as -pi
  // cos^2(beta2) - cos^2(beta1) >= 0, in the form that keeps its digits.
  const double dcos2 = b1.c < -b1.s ? (b2.c - b1.c) * (b2.c + b1.c) : (b1.s - b2.s) * (b1.s + b2.s);

  struct Path {
    double lambda, sigma12, sin_sigma12, cos_sigma12, cos2sm, sin_alpha0, cos2_alpha0, c2b2;
  };
  // The geodesic leaving point 1 with azimuth alpha1 (Karney's equations (5),
  // (11), (45)), up to point 2's latitude.
  auto path = [&](double alpha1) {
    Path p;
    const double sa1 = std::sin(alpha1), ca1 = std::cos(alpha1);
    p.sin_alpha0 = sa1 * b1.c;
    const double cos_alpha0 = std::hypot(ca1, sa1 * b1.s);
    p.cos2_alpha0 = cos_alpha0 * cos_alpha0;
    p.c2b2 = std::sqrt(std::max(0.0, ca1 * ca1 * b1.c * b1.c + dcos2));  // cos(alpha2) cos(beta2)
    // Arcs from the equator crossing northward, on the sphere (sigma) and in
    // longitude (omega); tan(sigma) = tan(beta) / cos(alpha),
    // tan(omega) = sin(alpha0) tan(sigma).
    const double sigma1 = std::atan2(b1.s, ca1 * b1.c), sigma2 = std::atan2(b2.s, p.c2b2);
    const double omega1 = std::atan2(p.sin_alpha0 * b1.s, ca1 * b1.c);
    const double omega2 = std::atan2(p.sin_alpha0 * b2.s, p.c2b2);
    p.sigma12 = sigma2 - sigma1;
    p.sin_sigma12 = std::sin(p.sigma12);
    p.cos_sigma12 = std::cos(p.sigma12);
    p.cos2sm = std::cos(sigma1 + sigma2);
    p.lambda = (omega2 - omega1) -
               longitude_excess(p.sin_alpha0, p.cos2_alpha0, p.sigma12, p.sin_sigma12, p.cos_sigma12, p.cos2sm);
    return p;
  };
  double lo = 0.0, hi = kPi;
  for (int i = 0; i < 100 && hi - lo > 1e-15; ++i) {
    const double mid = 0.5 * (lo + hi);
    (path(mid).lambda < l ? lo : hi) = mid;
  }
  const double alpha1 = 0.5 * (lo + hi);
  const Path p = path(alpha1);
  Solution s{geodesic_length(p.cos2_alpha0, p.sigma12, p.sin_sigma12, p.cos_sigma12, p.cos2sm), alpha1,
             std::atan2(p.sin_alpha0, p.c2b2)};

  // Back from the standard order, undoing its steps in reverse.
  if (lon_flipped) {
    s.alpha1 = -s.alpha1;
    s.alpha2 = -s.alpha2;
  }
  if (lat_flipped) {
    s.alpha1 = kPi - s.alpha1;
    s.alpha2 = kPi - s.alpha2;
  }
  if (swapped) {  // the same geodesic run backwards
    const double a1 = s.alpha1;
    s.alpha1 = s.alpha2 + kPi;
    s.alpha2 = a1 + kPi;
  }
  return s;
}

// Radians to degrees in [0, 360).
double bearing_degrees(double radians) {
  double d = std::fmod(radians / kDeg, 360.0);
  if (d < 0.0) d += 360.0;
  return d >= 360.0 ? 0.0 : d;
}

}  // namespace

std::optional<Geodesic> geodesic_inverse(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg) {
  if (!std::isfinite(lat1_deg) || !std::isfinite(lon1_deg) || !std::isfinite(lat2_deg) ||
      !std::isfinite(lon2_deg) || std::fabs(lat1_deg) > 90.0 || std::fabs(lat2_deg) > 90.0)
    return std::nullopt;
  // The longitude difference in [-180, 180], each longitude reduced first so
  // that large values keep their digits.
  const double l = std::remainder(std::remainder(lon2_deg, 360.0) - std::remainder(lon1_deg, 360.0), 360.0) * kDeg;
  std::optional<Solution> s = vincenty(reduced_latitude(lat1_deg), reduced_latitude(lat2_deg), l);
  if (!s) s = bisection(lat1_deg, lat2_deg, l);
  return Geodesic{s->distance_m, bearing_degrees(s->alpha1), bearing_degrees(s->alpha2)};
}

}  // namespace geo
