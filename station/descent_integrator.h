#pragma once
// The path of a payload under its parachute, or of a balloon rising at a
// steady rate, integrated in 10 m altitude steps: each step takes the descent
// rate and the wind at its middle altitude (the midpoint rule: 10 m steps are
// within 0.01 s of 1 m steps over 30 km). The descent rate at h is
// v0 * sqrt(rho0 / rho(h)), v0 the rate at sea level; the density and the
// wind are functions so that the integrator can be checked on an atmosphere
// with a known answer. Plain C++, no Qt.
#include <functional>
#include <vector>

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

// Down from `from` to `ground_m` at the sea-level rate v0 (m/s, > 0).
// Appends the points of the path to `path` (if given) after `from`.
PathState integrate_descent(const PathState& from, double ground_m, double v0_m_s, const DensityFunction& density,
                            const WindFunction& wind, const IntegrationOptions& options = {},
                            std::vector<PredictedPoint>* path = nullptr);

// Up from `from` to `top_m` at `rate_m_s` (> 0).
PathState integrate_ascent(const PathState& from, double top_m, double rate_m_s, const WindFunction& wind,
                           const IntegrationOptions& options = {}, std::vector<PredictedPoint>* path = nullptr);

}  // namespace vorn::station
