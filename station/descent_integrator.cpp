#include "station/descent_integrator.h"

#include <cmath>

#include "station/atmosphere.h"

namespace vorn::station {
namespace {

void add_point(std::vector<PredictedPoint>* path, const PathState& s) {
  if (path) path->push_back({s.latitude, s.longitude, s.altitude, s.seconds});
}

// Steps from s.altitude to `end` (either way); `rate(h_mid)` the vertical speed, positive.
template <class Rate>
PathState integrate(PathState s, double end, const Rate& rate, const WindFunction& wind,
                    const IntegrationOptions& options, std::vector<PredictedPoint>* path) {
  const double direction = end < s.altitude ? -1.0 : 1.0;
  const double step = options.step_m > 0 ? options.step_m : 10.0;
  double since_point = 0;
  while ((end - s.altitude) * direction > 1e-9) {
    const double dh = std::fmin(step, (end - s.altitude) * direction);
    const double mid = s.altitude + direction * dh * 0.5;
    const double dt = dh / rate(mid);
    const WindVector w = wind(mid);
    move_position(s.latitude, s.longitude, w.east * dt, w.north * dt);
    s.altitude += direction * dh;
    s.seconds += dt;
    since_point += dh;
    if (options.path_every_m > 0 && since_point >= options.path_every_m - 1e-9) {
      since_point = 0;
      add_point(path, s);
    }
  }
  s.altitude = end;
  if (since_point > 0 || path == nullptr || path->empty()) add_point(path, s);
  return s;
}

}  // namespace

PathState integrate_descent(const PathState& from, double ground_m, double v0_m_s, const DensityFunction& density,
                            const WindFunction& wind, const IntegrationOptions& options,
                            std::vector<PredictedPoint>* path) {
  if (from.altitude <= ground_m) {
    add_point(path, from);
    return from;
  }
  auto rate = [&](double h) { return v0_m_s * std::sqrt(kSeaLevelDensity / density(h)); };
  return integrate(from, ground_m, rate, wind, options, path);
}

PathState integrate_ascent(const PathState& from, double top_m, double rate_m_s, const WindFunction& wind,
                           const IntegrationOptions& options, std::vector<PredictedPoint>* path) {
  if (from.altitude >= top_m) return from;
  auto rate = [&](double) { return rate_m_s; };
  return integrate(from, top_m, rate, wind, options, path);
}

}  // namespace vorn::station
