#include "tools/vorn-sim/flight.h"

#include <algorithm>
#include <cmath>

#include "station/atmosphere.h"

namespace vornsim {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadius = 6371008.8;  // m, the mean radius the station's predictor uses

}  // namespace

double air_temperature_k(double h) { return vorn::station::isa_temperature_k(h); }
double air_pressure_hpa(double h) { return vorn::station::isa_pressure_pa(h) / 100.0; }
double air_density(double h) { return vorn::station::isa_density(h); }

Flight::Flight(const FlightParams& p) : p_(p), rng_(p.seed) {
  lat = p.lat;
  lon = p.lon;
  alt = p.ground_alt;
  burst_alt = p.burst_alt > 0 ? p.burst_alt : 30000.0 + uniform(-800.0, 800.0);
  burst_alt = std::max(burst_alt, p.ground_alt + 100.0);
  max_alt = alt;
  wind_turn_ = uniform(-0.8, 0.8);
  wind_scale_ = uniform(0.7, 1.3);
  temp_offset_ = uniform(-3.0, 3.0);
  outside_temp_c = air_temperature_k(alt) - 273.15 + temp_offset_;
  inside_temp_c = 22.0;
  battery_temp_c = 21.0;
  battery_mv = 12600.0;
  pressure_hpa = air_pressure_hpa(alt);
  baro_alt = alt;
  satellites = 8 + static_cast<int>(uniform(0.0, 3.0));
  hdop = 1.0;
  if (p.pad_time > 0) {
    phase = Phase::Pad;
    vz = v_east = v_north = 0;
  } else {
    mark(truth.launch);
    vz = p.ascent_rate;
    const Wind w = wind_at(alt);
    v_east = w.east;
    v_north = w.north;
  }
}

double Flight::descent_rate_at(double h, double since_burst) const {
  if (p_.no_chute || since_burst < p_.chute_delay) return p_.free_fall_rate;
  if (!(p_.descent_rate_high > 0)) return p_.descent_rate;
  const double f = std::clamp((h - 8000.0) / 12000.0, 0.0, 1.0);
  return p_.descent_rate + f * (p_.descent_rate_high - p_.descent_rate);
}

Wind Flight::wind_at(double h, double at_t) const {
  // A westerly that strengthens up to the jet stream near 11 km, calms in
  // the lower stratosphere and turns east again higher up, veering with height.
  const double km = h / 1000.0;
  double speed = 3.0 + 0.4 * std::min(km, 8.0) + 20.0 * std::exp(-std::pow((km - 11.0) / 4.0, 2)) +
                 5.0 * std::exp(-std::pow((km - 26.0) / 5.0, 2));
  speed *= wind_scale_;
  // Direction towards which it blows, radians clockwise from north.
  double towards = kPi / 2 + wind_turn_ + 0.35 * std::sin(km / 4.0);
  if (km > 20.0) towards += kPi * std::min(1.0, (km - 20.0) / 6.0);  // stratospheric easterlies
  Wind w{speed * std::sin(towards), speed * std::cos(towards)};
  if (p_.shear_speed != 0) {
    const double centre = p_.ground_alt + 2000.0 + p_.shear_rise * std::max(0.0, at_t - p_.pad_time) / 3600.0;
    w.north += p_.shear_speed * std::exp(-std::pow((h - centre) / 750.0, 2));
  }
  return w;
}

void Flight::step() {
  constexpr int kSub = 10;
  constexpr double dt = 1.0 / kSub;
  // Slow random parts: gusts and the balloon's changing lift.
  // The gusts are drawn either way, so that a seed gives the same sensors and noise.
  gust_e_ = 0.98 * gust_e_ + gauss(0.15);
  gust_n_ = 0.98 * gust_n_ + gauss(0.15);
  const double gust_e = p_.gusts ? gust_e_ : 0.0, gust_n = p_.gusts ? gust_n_ : 0.0;
  lift_ = 0.97 * lift_ + gauss(0.04);
  for (int i = 0; i < kSub; ++i) {
    if (phase == Phase::Pad && t >= p_.pad_time - 1e-9) {
      phase = Phase::Ascent;
      mark(truth.launch);
    }
    switch (phase) {
      case Phase::Pad:
        vz = 0;
        break;
      case Phase::Ascent:
        vz = p_.ascent_rate * (1.0 + lift_ + 0.03 * std::sin(2 * kPi * t / 600.0));
        if (alt >= burst_alt) {
          phase = Phase::Descent;
          mark(truth.burst);
          vz = 0;
        }
        break;
      case Phase::Descent: {
        // Terminal speed under the parachute grows as the air thins: the
        // sea-level rate times sqrt(rho0 / rho), taken half a step down.
        const double v0 = descent_rate_at(alt, t - truth.burst.t);
        const double start = vorn::station::descent_factor(alt);
        vz = -v0 * vorn::station::descent_factor(alt - 0.5 * v0 * start * dt);
        break;
      }
      case Phase::Landed:
        vz = 0;
        break;
    }
    if (phase == Phase::Ascent || phase == Phase::Descent) {
      const Wind w = wind_at(alt + 0.5 * vz * dt);
      v_east = w.east + gust_e;
      v_north = w.north + gust_n;
    } else {
      v_east = v_north = 0;
    }
    alt += vz * dt;
    bool touchdown = false;
    if (phase == Phase::Descent && alt <= p_.ground_alt) {
      alt = p_.ground_alt;
      phase = Phase::Landed;
      vz = v_east = v_north = 0;
      touchdown = true;
    }
    lat += v_north * dt / kEarthRadius * 180.0 / kPi;
    lon += v_east * dt / (kEarthRadius * std::cos(lat * kPi / 180.0)) * 180.0 / kPi;
    if (lon > 180.0) lon -= 360.0;
    if (lon < -180.0) lon += 360.0;
    lat = std::clamp(lat, -89.9, 89.9);
    t += dt;
    // The moments at the end of the tenth of a second in which they happen.
    if (touchdown) mark(truth.landing);
    if (phase == Phase::Descent && !truth.descent_1000.happened && alt <= p_.ground_alt + 1000.0)
      mark(truth.descent_1000);
  }
  t = std::round(t);
  max_alt = std::max(max_alt, alt);

  // Sensors: the outside probe reads the air, the box warms it, the battery
  // follows the box slowly and sags in the cold.
  outside_temp_c = air_temperature_k(alt) - 273.15 + temp_offset_ + gauss(0.2);
  const double box_target = std::min(25.0, outside_temp_c + 38.0);
  inside_temp_c += (box_target - inside_temp_c) / 1500.0;
  battery_temp_c += (inside_temp_c + 3.0 - battery_temp_c) / 1200.0;
  battery_mv = 12600.0 - 0.05 * t - 12.0 * std::max(0.0, 20.0 - battery_temp_c) + gauss(8.0);
  pressure_hpa = air_pressure_hpa(alt) * (1.0 + gauss(0.002));
  baro_alt = alt + gauss(12.0);

  // The receiver's constellation changes slowly.
  if (uniform(0.0, 1.0) < 0.02) satellites = std::clamp(satellites + (uniform(0.0, 1.0) < 0.5 ? -1 : 1), 6, 12);
  hdop = std::clamp(1.9 - 0.1 * satellites + gauss(0.05), 0.6, 2.5);
}

}  // namespace vornsim
