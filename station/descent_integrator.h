#pragma once
// The path of a payload under its parachute, or of a balloon rising at a
// steady rate, integrated in 10 m altitude steps: each step takes the descent
// rate and the wind at its middle altitude (the midpoint rule: 10 m steps are
// within 0.01 s of 1 m steps over 30 km). The descent rate at h is
// v0 * sqrt(rho0 / rho(h)), v0 the rate at sea level; the density and the
// wind are functions so that the integrator can be checked on an atmosphere
// with a known answer. Plain C++, no Qt.
#include <cmath>
#include <functional>
#include <vector>

#include "station/atmosphere.h"
#include "station/descent_law.h"
#include "station/landing_prediction.h"
#include "station/wind_profile.h"

namespace vorn::station {

using DensityFunction = std::function<double(double altitude_m)>;
using WindFunction = std::function<WindVector(double altitude_m)>;

struct PathState {
  double latitude = 0, longitude = 0, altitude = 0;
  double seconds = 0;  // since the start of the prediction
};

struct IntegrationOptions {
  double step_m = 10.0;
  // A point of the path each time the altitude has moved this much (0: no
  // path); the last point is always added.
  double path_every_m = 250.0;
};

namespace detail {
// Moves a position by steps of metres east and north on the flat Earth of
// move_position (wind_profile.h), with the cosine of the latitude carried
// from step to step by a small rotation (each step moves it by far less than
// a thousandth of a radian) and taken afresh every 64 steps: a descent's
// thousands of steps then call no cosine each.
class Mover {
 public:
  Mover(double lat_deg, double lon_deg) : lat_(lat_deg), lon_(lon_deg) { refresh(); }
  void step(double east_m, double north_m) {
    const double d = north_m * kInvRadius;  // radians of latitude
    const double half = 0.5 * d;
    const double cos_mid = c_ * (1.0 - 0.5 * half * half) - s_ * half;
    lon_ += east_m * kInvRadius / cos_mid * kDeg;
    lat_ += d * kDeg;
    if (++steps_ % 64 == 0) {
      refresh();
    } else {
      const double cd = 1.0 - 0.5 * d * d, sd = d - d * d * d / 6.0;
      const double c = c_ * cd - s_ * sd;
      s_ = s_ * cd + c_ * sd;
      c_ = c;
    }
  }
  double latitude() const { return lat_; }
  // In [-180, 180).
  double longitude() const {
    double lon = lon_;
    if (lon < -180.0 || lon >= 180.0) {
      lon = std::remainder(lon, 360.0);
      if (lon >= 180.0) lon -= 360.0;
    }
    return lon;
  }

 private:
  static constexpr double kDeg = 180.0 / 3.14159265358979323846;
  static constexpr double kInvRadius = 1.0 / kMeanEarthRadius;
  void refresh() {
    c_ = std::cos(lat_ / kDeg);
    s_ = std::sin(lat_ / kDeg);
  }
  double lat_, lon_, c_ = 1, s_ = 0;
  long steps_ = 0;
};

// The steps from s.altitude to `end` (either way); `rate(h)` the vertical
// speed at h, positive; `wind(h)` a WindVector. A template, so that the
// predictor's thousands of steps a fix call no function object.
template <class Rate, class Wind>
PathState integrate(PathState s, double end, const Rate& rate, const Wind& wind, const IntegrationOptions& options,
                    std::vector<PredictedPoint>* path) {
  const double direction = end < s.altitude ? -1.0 : 1.0;
  const double step = options.step_m > 0 ? options.step_m : 10.0;
  double since_point = 0;
  Mover m(s.latitude, s.longitude);
  while ((end - s.altitude) * direction > 1e-9) {
    const double dh = std::fmin(step, (end - s.altitude) * direction);
    const double mid = s.altitude + direction * dh * 0.5;
    const double dt = dh / rate(mid);
    const WindVector w = wind(mid);
    m.step(w.east * dt, w.north * dt);
    s.altitude += direction * dh;
    s.seconds += dt;
    since_point += dh;
    if (options.path_every_m > 0 && since_point >= options.path_every_m - 1e-9) {
      since_point = 0;
      if (path) path->push_back({m.latitude(), m.longitude(), s.altitude, s.seconds});
    }
  }
  s.latitude = m.latitude();
  s.longitude = m.longitude();
  s.altitude = end;
  if (path && (since_point > 0 || path->empty())) path->push_back({s.latitude, s.longitude, s.altitude, s.seconds});
  return s;
}
}  // namespace detail

// The same with the density and the wind as templates (the predictor's form).
template <class Density, class Wind>
PathState integrate_descent_with(const PathState& from, double ground_m, double v0_m_s, const Density& density,
                                 const Wind& wind, const IntegrationOptions& options = {},
                                 std::vector<PredictedPoint>* path = nullptr) {
  if (from.altitude <= ground_m) {
    if (path) path->push_back({from.latitude, from.longitude, from.altitude, from.seconds});
    return from;
  }
  auto rate = [&](double h) { return v0_m_s * std::sqrt(kSeaLevelDensity / density(h)); };
  return detail::integrate(from, ground_m, rate, wind, options, path);
}

// The same under a descent law of any exponent (descent_law.h).
template <class Density, class Wind>
PathState integrate_descent_law_with(const PathState& from, double ground_m, const DescentLaw& law,
                                     const Density& density, const Wind& wind, const IntegrationOptions& options = {},
                                     std::vector<PredictedPoint>* path = nullptr) {
  if (law.exponent == 0.5) return integrate_descent_with(from, ground_m, law.v0_m_s, density, wind, options, path);
  if (from.altitude <= ground_m) {
    if (path) path->push_back({from.latitude, from.longitude, from.altitude, from.seconds});
    return from;
  }
  auto rate = [&](double h) { return law.rate(density(h)); };
  return detail::integrate(from, ground_m, rate, wind, options, path);
}

template <class Wind>
PathState integrate_ascent_with(const PathState& from, double top_m, double rate_m_s, const Wind& wind,
                                const IntegrationOptions& options = {}, std::vector<PredictedPoint>* path = nullptr) {
  if (from.altitude >= top_m) return from;
  auto rate = [&](double) { return rate_m_s; };
  return detail::integrate(from, top_m, rate, wind, options, path);
}

// Down from `from` to `ground_m` at the sea-level rate v0 (m/s, > 0).
// Appends the points of the path to `path` (if given) after `from`.
PathState integrate_descent(const PathState& from, double ground_m, double v0_m_s, const DensityFunction& density,
                            const WindFunction& wind, const IntegrationOptions& options = {},
                            std::vector<PredictedPoint>* path = nullptr);

// Up from `from` to `top_m` at `rate_m_s` (> 0).
PathState integrate_ascent(const PathState& from, double top_m, double rate_m_s, const WindFunction& wind,
                           const IntegrationOptions& options = {}, std::vector<PredictedPoint>* path = nullptr);

}  // namespace vorn::station
