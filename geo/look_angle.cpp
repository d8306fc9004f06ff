/*
 * Turns both points into earth-centred vectors, rotates their difference into the observer's east,
 * north and up axes, and reads elevation and range from it. Inputs are checked in look_angle
 * alone; to_ecef does no check of its own.
 */
#include "geo/look_angle.h"

#include <cmath>
#include <numbers>

#include "geo/geodesy.h"

namespace geo {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kE2 = kWgs84F * (2.0 - kWgs84F);  // first eccentricity squared

// Longitude needs only to be finite: it enters through its sine and cosine, so it may lie outside
// one turn.
bool usable(double lat_deg, double lon_deg, double h) {
  return std::isfinite(lat_deg) && std::isfinite(lon_deg) && std::isfinite(h) && std::fabs(lat_deg) <= 90.0;
}

}  // namespace

Ecef to_ecef(double lat_deg, double lon_deg, double height_m) {
  const double sphi = std::sin(lat_deg * kDeg), cphi = std::cos(lat_deg * kDeg);
  const double slam = std::sin(lon_deg * kDeg), clam = std::cos(lon_deg * kDeg);
  // Equals kWgs84A at the equator and grows to about 6399594 m at the poles.
  const double n = kWgs84A / std::sqrt(1.0 - kE2 * sphi * sphi);  // prime vertical radius of curvature
  // The factor 1 - kE2 on z alone carries the flattening: at a pole and height 0, z is the polar
  // radius, about 6356752 m.
  return {(n + height_m) * cphi * clam, (n + height_m) * cphi * slam, (n * (1.0 - kE2) + height_m) * sphi};
}

std::optional<LookAngle> look_angle(double observer_lat_deg, double observer_lon_deg, double observer_height_m,
                                    double target_lat_deg, double target_lon_deg, double target_height_m) {
  if (!usable(observer_lat_deg, observer_lon_deg, observer_height_m) ||
      !usable(target_lat_deg, target_lon_deg, target_height_m))
    return std::nullopt;
  const Ecef o = to_ecef(observer_lat_deg, observer_lon_deg, observer_height_m);
  const Ecef t = to_ecef(target_lat_deg, target_lon_deg, target_height_m);
  const double dx = t.x_m - o.x_m, dy = t.y_m - o.y_m, dz = t.z_m - o.z_m;
  // The difference in the observer's east, north, up frame.
  const double sphi = std::sin(observer_lat_deg * kDeg), cphi = std::cos(observer_lat_deg * kDeg);
  const double slam = std::sin(observer_lon_deg * kDeg), clam = std::cos(observer_lon_deg * kDeg);
  // Dot products with the observer's unit axes; at latitude 0, longitude 0 they reduce to east =
  // dy, north = dz, up = dx.
  const double east = -slam * dx + clam * dy;
  const double north = -sphi * clam * dx - sphi * slam * dy + cphi * dz;
  const double up = cphi * clam * dx + cphi * slam * dy + sphi * dz;
  const double horizontal = std::hypot(east, north);
  // Both must be zero: a target straight overhead has no horizontal part, yet has an elevation of
  // 90 degrees.
  if (horizontal == 0.0 && up == 0.0) return std::nullopt;
  // atan2 of the two components keeps its precision near the zenith, where
  // an arcsine of up / range would not.
  return LookAngle{std::atan2(up, horizontal) / kDeg, std::sqrt(dx * dx + dy * dy + dz * dz)};
}

}  // namespace geo
