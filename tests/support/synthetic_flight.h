#pragma once
// A balloon flight with a known answer, for the landing predictor's tests and
// benchmarks: a steady ascent to the burst, a descent at v0 * sqrt(rho0 /
// rho(h)) under the standard atmosphere, and a wind that depends on the
// altitude only. The truth is integrated in steps of 0.05 s (midpoint); the
// fixes are read from it at whole seconds, with seeded Gaussian noise if
// asked. Plain C++, no Qt, no GoogleTest.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorn::test {

struct FlightWind {
  double east = 0, north = 0;  // m/s
};

// u = 5 + 25 exp(-((h - 11000) / 3000)^2) - 8 clamp((h - 18000) / 6000, 0, 1),
// v = 4 sin(2 pi h / 9000) + 2: a jet stream, a turn, calmer stratosphere.
FlightWind reference_wind(double altitude_m);

struct SyntheticFlightParams {
  double latitude = 45.75, longitude = 4.85;
  double ground_m = 150.0;
  double pad_s = 60.0;  // on the ground before the launch
  double ascent_m_s = 5.0;
  double burst_m = 30000.0;
  double v0_m_s = 5.0;
  double step_s = 0.05;
  std::function<FlightWind(double)> wind = reference_wind;
};

struct TruthSample {
  double t = 0;  // seconds since the start (the pad included)
  double latitude = 0, longitude = 0, altitude = 0;
  bool descending = false;
};

struct SyntheticFlight {
  std::vector<TruthSample> samples;  // every whole second, from 0 to the landing
  double launch_t = 0, burst_t = 0, landing_t = 0;
  double landing_latitude = 0, landing_longitude = 0;
};

SyntheticFlight make_flight(const SyntheticFlightParams& p = {});

struct FixNoise {
  double horizontal_m = 0;  // standard deviation per axis
  double vertical_m = 0;
  std::uint64_t seed = 1;
};

// The samples every `interval_s` seconds, with noise; the samples' times.
std::vector<TruthSample> fixes_of(const SyntheticFlight& f, int interval_s, const FixNoise& noise = {});

// Metres between two positions (a flat Earth around them; these flights span tens of kilometres).
double distance_m(double lat0, double lon0, double lat1, double lon1);

// A GGA sentence for a fix at UTC seconds of the day, with its right checksum
// in the layout the station decodes
// ("$GPGGA,hhmmss.cc,ddmm.mmmm,N,dddmm.mmmm,E,1,...*hh").
std::string gga_sentence(double utc, double latitude, double longitude, double altitude);

}  // namespace vorn::test
