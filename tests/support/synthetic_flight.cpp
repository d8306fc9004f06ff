/*
 * Integrates a balloon flight step by step and turns it into material for tests. make_flight
 * produces the exact track with its launch, burst and landing; fixes_of thins that track out and
 * adds noise; gga_sentence writes one position as a receiver would. Positions are moved with the
 * station's own move_position and the fall uses its descent_factor, so truth and station share the
 * same geometry and air.
 */
#include "tests/support/synthetic_flight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "station/atmosphere.h"
#include "station/wind_profile.h"

namespace vorn::test {
namespace {
constexpr double kPi = 3.14159265358979323846;
}

FlightWind reference_wind(double h) {
  // At 11000 m this gives 5 + 25 - 0 = 30 m/s; from 24000 m up the bell is almost nil and the
  // clamp is 1, leaving about -3 m/s.
  const double u = 5.0 + 25.0 * std::exp(-std::pow((h - 11000.0) / 3000.0, 2)) -
                   8.0 * std::clamp((h - 18000.0) / 6000.0, 0.0, 1.0);
  const double v = 4.0 * std::sin(2.0 * kPi * h / 9000.0) + 2.0;
  return {u, v};
}

SyntheticFlight make_flight(const SyntheticFlightParams& p) {
  SyntheticFlight f;
  double lat = p.latitude, lon = p.longitude, h = p.ground_m, t = 0;
  // The step is rounded to a whole number per second, so that samples fall exactly on seconds:
  // 0.05 gives 20 steps, 0.03 gives 33 steps of 1/33 s.
  const long per_second = std::lround(1.0 / p.step_s);
  const double dt = 1.0 / static_cast<double>(per_second);
  bool descending = false;
  f.samples.push_back({0, lat, lon, h, false});
  f.launch_t = p.pad_s;
  for (long step = 1;; ++step) {
    double dt_left = dt;
    // The margin keeps a rounding error in t from delaying the launch by a step.
    if (t + 1e-9 >= p.pad_s) {
      if (!descending) {
        // Up at a steady rate; the step that reaches the burst ends there.
        const double to_burst = (p.burst_m - h) / p.ascent_m_s;
        // If the burst is 0.02 s away in a step of 0.05 s, the ascent takes 0.02 s and the descent
        // below gets the other 0.03 s.
        const double used = std::min(dt_left, to_burst);
        const FlightWind w = p.wind(h + 0.5 * p.ascent_m_s * used);
        station::move_position(lat, lon, w.east * used, w.north * used);
        h += p.ascent_m_s * used;
        dt_left -= used;
        if (used >= to_burst - 1e-12) {
          descending = true;
          f.burst_t = t + used;
          h = p.burst_m;
        }
      }
      if (descending && dt_left > 0) {
        // Midpoint in time: the rate and the wind half a step down.
        const double rate0 = p.v0_m_s * station::descent_factor(h);
        const double mid = h - 0.5 * rate0 * dt_left;
        const double rate = p.v0_m_s * station::descent_factor(mid);
        double used = dt_left;
        // Cuts the last step short so that it ends on the ground.
        if (h - rate * used <= p.ground_m) used = (h - p.ground_m) / rate;
        const FlightWind w = p.wind(mid);
        station::move_position(lat, lon, w.east * used, w.north * used);
        h -= rate * used;
        if (used < dt_left) {
          // Start of the step, plus the part spent climbing (0 unless the burst fell in it), plus
          // the fall to the ground.
          f.landing_t = t + (dt - dt_left) + used;
          f.landing_latitude = lat;
          f.landing_longitude = lon;
          h = p.ground_m;
          break;
        }
      }
    }
    // Computed from the step count rather than summed up, so rounding errors do not build up over
    // a long flight.
    t = static_cast<double>(step) * dt;
    if (step % per_second == 0) f.samples.push_back({t, lat, lon, h, descending});
  }
  return f;
}

std::vector<TruthSample> fixes_of(const SyntheticFlight& f, int interval_s, const FixNoise& noise) {
  std::mt19937_64 rng(noise.seed);
  std::normal_distribution<double> n01(0.0, 1.0);
  std::vector<TruthSample> out;
  // Samples are one second apart from 0, so the index is also the time; an interval below 1 counts
  // as 1.
  for (std::size_t i = 0; i < f.samples.size(); i += static_cast<std::size_t>(std::max(1, interval_s))) {
    TruthSample s = f.samples[i];
    if (noise.horizontal_m > 0 || noise.vertical_m > 0) {
      // Three draws are made per fix even if one of the deviations is 0, so the vertical noise
      // does not depend on whether the horizontal one is on.
      const double e = n01(rng) * noise.horizontal_m, n = n01(rng) * noise.horizontal_m;
      station::move_position(s.latitude, s.longitude, e, n);
      s.altitude += n01(rng) * noise.vertical_m;
    }
    out.push_back(s);
  }
  return out;
}

double distance_m(double lat0, double lon0, double lat1, double lon1) {
  const station::WindVector d = station::displacement_m(lat0, lon0, lat1, lon1);
  return std::hypot(d.east, d.north);
}

std::string gga_sentence(double utc, double latitude, double longitude, double altitude) {
  utc = std::fmod(utc, 86400.0);
  const int hh = static_cast<int>(utc / 3600), mm = static_cast<int>(std::fmod(utc, 3600.0) / 60);
  // Seconds as hundredths: 45296.5 gives hour 12, minute 34 and 5650, written as 123456.50.
  const int cc = static_cast<int>(std::lround(std::fmod(utc, 60.0) * 100.0));
  const double alat = std::fabs(latitude), alon = std::fabs(longitude);
  const int dlat = static_cast<int>(alat), dlon = static_cast<int>(alon);
  char body[160];
  // Minutes are padded to two digits before the point: 45.75 becomes 4545.0000 and 4.85 becomes
  // 00451.0000.
  std::snprintf(body, sizeof body, "GPGGA,%02d%02d%02d.%02d,%02d%07.4f,%c,%03d%07.4f,%c,1,09,0.9,%.1f,M,47.0,M,,", hh,
                mm, cc / 100, cc % 100, dlat, (alat - dlat) * 60.0, latitude < 0 ? 'S' : 'N', dlon, (alon - dlon) * 60.0,
                longitude < 0 ? 'W' : 'E', altitude);
  // The checksum is the XOR of the characters between "$" and "*", both left out.
  unsigned sum = 0;
  for (const char* c = body; *c; ++c) sum ^= static_cast<unsigned char>(*c);
  char out[200];
  std::snprintf(out, sizeof out, "$%s*%02X", body, sum);
  return out;
}

}  // namespace vorn::test
