#pragma once
// The flight of a balloon payload, one second at a time: ascent at about
// 5 m/s, burst near 30 km, descent under parachute at v0 * sqrt(rho0 /
// rho(h)) in the standard atmosphere (if asked, v0 higher high up, a
// parachute that opens late or never), drift with a wind that turns and
// strengthens with height (and, if asked, gusts and a layer of shear that
// change with time), and the board's sensors read in the air the payload
// flies through.
#include <cstdint>
#include <random>

namespace vornsim {

struct FlightParams {
  double lat = 45.7500;        // launch point, decimal degrees, north positive
  double lon = 4.8500;         // east positive
  double ground_alt = 150.0;   // metres above sea level
  double burst_alt = 0;        // metres; 0: drawn from the seed near 30 km
  double ascent_rate = 5.0;    // m/s
  double descent_rate = 5.0;   // m/s under parachute at sea level (the station's default setting)
  // The sea-level-equivalent rate above 20 km (0: descent_rate): real
  // parachutes fall faster high up than the square-root law says; between
  // 8 and 20 km the rate goes from descent_rate to this one.
  double descent_rate_high = 0;
  double chute_delay = 0;      // seconds after the burst before the parachute opens
  bool no_chute = false;       // it never opens
  double free_fall_rate = 15.0;  // m/s at sea level, the payload and the balloon's remains without it
  // A layer of wind blowing north, shear_speed m/s at its centre, 1.5 km
  // thick, centred 2 km above the launch at the launch and rising
  // shear_rise metres an hour: winds that change during the flight.
  double shear_speed = 0;
  double shear_rise = 1500.0;
  bool gusts = false;          // slow random gusts: a wind that changes with time, not only with height
  double pad_time = 0;         // seconds on the ground before the launch
  std::uint64_t seed = 1;
};

enum class Phase { Pad, Ascent, Descent, Landed };

// What really happened, from the model itself (times in seconds since the
// start of the simulation, to a tenth of a second).
struct FlightTruth {
  struct Moment {
    bool happened = false;
    double t = 0;
    double lat = 0, lon = 0, alt = 0;
  };
  Moment launch;   // the payload leaves the ground
  Moment burst;    // the highest point
  Moment landing;  // the touchdown
  Moment descent_1000;  // the descent passes 1,000 m above the ground
};

// The standard atmosphere of the station's predictor (station/atmosphere.h):
// temperature in kelvin, pressure in hPa, density in kg/m3 at a geometric
// altitude in metres.
double air_temperature_k(double alt);
double air_pressure_hpa(double alt);
double air_density(double alt);

// The wind at an altitude, the direction it blows towards and its speed.
struct Wind {
  double east = 0;   // m/s
  double north = 0;  // m/s
};

class Flight {
 public:
  explicit Flight(const FlightParams& p);

  // Advances the flight by one second.
  void step();

  double t = 0;          // seconds since the start (the launch, unless the flight waits on the pad)
  double lat = 0;        // decimal degrees, north positive
  double lon = 0;        // east positive
  double alt = 0;        // metres above sea level
  double vz = 0;         // m/s, up positive
  double v_east = 0;     // ground velocity, m/s
  double v_north = 0;
  Phase phase = Phase::Ascent;
  double burst_alt = 0;
  double max_alt = 0;
  FlightTruth truth;

  // Board sensors, in their physical units.
  double outside_temp_c = 0;
  double inside_temp_c = 0;
  double battery_temp_c = 0;
  double battery_mv = 0;
  double pressure_hpa = 0;
  double baro_alt = 0;

  // GPS receiver.
  int satellites = 9;
  double hdop = 1.0;

  // The wind at an altitude at time t of the flight.
  Wind wind_at(double alt) const { return wind_at(alt, t); }
  Wind wind_at(double alt, double at_t) const;
  // The sea-level-equivalent descent rate at an altitude, `burst_t` seconds after the burst.
  double descent_rate_at(double alt, double since_burst) const;
  std::mt19937_64& rng() { return rng_; }
  double gauss(double sd) { return std::normal_distribution<double>(0.0, sd)(rng_); }
  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }

 private:
  void mark(FlightTruth::Moment& m) { m = {true, t, lat, lon, alt}; }

  FlightParams p_;
  std::mt19937_64 rng_;
  double wind_turn_ = 0;     // seed's turn of the wind, radians
  double wind_scale_ = 1;    // seed's strength of the wind
  double gust_e_ = 0, gust_n_ = 0, lift_ = 0;  // slow random parts
  double temp_offset_ = 0;
};

}  // namespace vornsim
