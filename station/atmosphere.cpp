#include "station/atmosphere.h"

#include <cmath>

namespace vorn::station {
namespace {

constexpr double kEarthRadius = 6356766.0;  // m, the radius of the standard's geopotential
constexpr double kG0 = 9.80665;             // m/s2
constexpr double kRd = 287.05287;           // J/(kg K)

struct Layer {
  double base;   // geopotential metres
  double t0;     // K at the base
  double lapse;  // K per geopotential metre
  double p0;     // Pa at the base
};

// The base pressures follow from the layers below (the standard's values).
constexpr Layer kLayers[] = {
    {0.0, 288.15, -0.0065, 101325.0},
    {11000.0, 216.65, 0.0, 22632.06},
    {20000.0, 216.65, 0.001, 5474.889},
    {32000.0, 228.65, 0.0028, 868.0187},
};

double geopotential(double h) { return kEarthRadius * h / (kEarthRadius + h); }

const Layer& layer_of(double H) {
  int i = 3;
  while (i > 0 && H < kLayers[i].base) --i;
  return kLayers[i];
}

}  // namespace

double isa_temperature_k(double altitude_m) {
  const double H = geopotential(altitude_m);
  const Layer& l = layer_of(H);
  return l.t0 + l.lapse * (H - l.base);
}

double isa_pressure_pa(double altitude_m) {
  const double H = geopotential(altitude_m);
  const Layer& l = layer_of(H);
  if (l.lapse == 0.0) return l.p0 * std::exp(-kG0 * (H - l.base) / (kRd * l.t0));
  const double t = l.t0 + l.lapse * (H - l.base);
  return l.p0 * std::pow(t / l.t0, -kG0 / (kRd * l.lapse));
}

double isa_density(double altitude_m) {
  return isa_pressure_pa(altitude_m) / (kRd * isa_temperature_k(altitude_m));
}

double descent_factor(double altitude_m) { return std::sqrt(kSeaLevelDensity / isa_density(altitude_m)); }

}  // namespace vorn::station
