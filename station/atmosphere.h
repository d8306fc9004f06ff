#pragma once
// The standard atmosphere (ISA, the 1976 standard's layers) as the landing
// predictor and vorn-sim read it: temperature, pressure and density at a
// geometric altitude. Plain C++, no Qt.
//
// The layers used: 0-11 km (-6.5 K/km), 11-20 km (isothermal), 20-32 km
// (+1 K/km), and above 32 km the 32-47 km layer (+2.8 K/km), whose formulas
// are carried on above 47 km (a balloon rarely goes there; the density is
// then a few per cent off the standard). Below sea level the first layer's
// formulas are carried on.
namespace vorn::station {

inline constexpr double kSeaLevelDensity = 1.225;  // kg/m3, the ISA value at 0 m

// Geometric altitude in metres.
double isa_temperature_k(double altitude_m);
double isa_pressure_pa(double altitude_m);
double isa_density(double altitude_m);  // kg/m3

// sqrt(rho0 / rho(h)): how much faster than at sea level a payload falls at h
// under the same parachute.
double descent_factor(double altitude_m);

}  // namespace vorn::station
