#pragma once
// The descent down to a ground that is not flat: the same 10 m midpoint
// steps as descent_integrator.h, the ground's height looked up under the
// payload after each step once below `ceiling_m` (no ground is higher; above
// it, the height over the ceiling stands in for the height over the ground), and
// the landing where the path meets it: between the last step above the
// ground and the first below, where the height above the ground, linear
// along the step, is nil. Plain C++, no Qt.
#include <vector>

#include "station/descent_integrator.h"

namespace vorn::station {

inline constexpr double kHighestGround = 9000.0;  // m: above any ground on Earth
inline constexpr double kLowestGround = -500.0;   // m: the path stops there whatever the ground says

// `rate(h)` the fall's speed at h (m/s, > 0), `wind(h)` a WindVector,
// `ground(lat, lon)` the ground's height there (m above sea level).
template <class Rate, class Wind, class Ground>
PathState descend_to_ground(PathState s, const Rate& rate, const Wind& wind, const Ground& ground,
                            const IntegrationOptions& options = {}, std::vector<PredictedPoint>* path = nullptr,
                            double ceiling_m = kHighestGround) {
  const double step = options.step_m > 0 ? options.step_m : 10.0;
  double since_point = 0;
  // Above the ceiling the ground is not looked at (it is at most that high).
  auto height_above = [&](double lat, double lon, double h) { return h > ceiling_m ? h - ceiling_m + 1.0 : h - ground(lat, lon); };
  double above = height_above(s.latitude, s.longitude, s.altitude);
  detail::Mover m(s.latitude, s.longitude);
  while (above > 0 && s.altitude > kLowestGround) {
    const double dh = step;
    const double mid = s.altitude - dh * 0.5;
    const double dt = dh / rate(mid);
    const WindVector w = wind(mid);
    const double lat0 = m.latitude(), lon0 = m.longitude(), h0 = s.altitude, t0 = s.seconds;
    m.step(w.east * dt, w.north * dt);
    s.altitude -= dh;
    s.seconds += dt;
    const double below = height_above(m.latitude(), m.longitude(), s.altitude);
    if (below <= 0) {
      // The crossing within the step.
      const double f = above / (above - below);
      double dlon = m.longitude() - lon0;
      if (dlon > 180) dlon -= 360;
      if (dlon < -180) dlon += 360;
      s.latitude = lat0 + f * (m.latitude() - lat0);
      s.longitude = lon0 + f * dlon;
      if (s.longitude >= 180) s.longitude -= 360;
      if (s.longitude < -180) s.longitude += 360;
      s.altitude = h0 - f * dh;
      s.seconds = t0 + f * dt;
      if (path) path->push_back({s.latitude, s.longitude, s.altitude, s.seconds});
      return s;
    }
    above = below;
    since_point += dh;
    if (path && options.path_every_m > 0 && since_point >= options.path_every_m - 1e-9) {
      since_point = 0;
      path->push_back({m.latitude(), m.longitude(), s.altitude, s.seconds});
    }
  }
  s.latitude = m.latitude();
  s.longitude = m.longitude();
  if (path) path->push_back({s.latitude, s.longitude, s.altitude, s.seconds});
  return s;
}

}  // namespace vorn::station
