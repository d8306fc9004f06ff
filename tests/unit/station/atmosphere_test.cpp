// The standard atmosphere against the 1976 tables, and the descent
// integrator against an atmosphere whose answer is known in closed form.
#include <gtest/gtest.h>

#include <cmath>

#include "station/atmosphere.h"
#include "station/descent_integrator.h"

namespace vorn::station {
namespace {

TEST(Atmosphere, DensitiesMatchTheStandardTablesWithinATenthOfAPerCent) {
  struct Row {
    double altitude_m, density;
  };
  const Row table[] = {{0, 1.225000},     {1000, 1.111660},  {5000, 0.736429},  {10000, 0.413510},
                       {11000, 0.364801}, {15000, 0.194755}, {20000, 0.088910}, {25000, 0.040084},
                       {30000, 0.018410}, {32000, 0.013555}};
  for (const Row& r : table) {
    SCOPED_TRACE(r.altitude_m);
    EXPECT_NEAR(isa_density(r.altitude_m) / r.density, 1.0, 1e-3);
  }
  // The layer above 32 km continues the one below without a step (the
  // 1976 table gives 3.9957e-3 kg/m3 at 40 km); the layers change at
  // geopotential heights (the tropopause, 11 km of them, is 11 019 m up).
  EXPECT_NEAR(isa_density(31999.9) / isa_density(32000.1), 1.0, 1e-4);
  EXPECT_NEAR(isa_density(40000) / 3.9957e-3, 1.0, 1e-3);
  EXPECT_NEAR(isa_temperature_k(11019.1), 216.65, 0.01);
  EXPECT_NEAR(isa_temperature_k(5000), 255.68, 0.01);
}

TEST(Atmosphere, DescentRatesAtAltitudeForFiveMetresPerSecondAtSeaLevel) {
  EXPECT_NEAR(5.0 * descent_factor(10000), 8.606, 0.002);
  EXPECT_NEAR(5.0 * descent_factor(20000), 18.559, 0.005);
  EXPECT_NEAR(5.0 * descent_factor(30000), 40.786, 0.01);
}

// rho = rho0 exp(-h / 7000): t = (2H / v0) (1 - exp(-h / 2H)) from h to 0.
TEST(DescentIntegrator, ExponentialAtmosphereGivesTheClosedFormTimeAndDrift) {
  const DensityFunction exponential = [](double h) { return kSeaLevelDensity * std::exp(-h / 7000.0); };
  const WindFunction ten_east = [](double) { return WindVector{10.0, 0.0}; };
  std::vector<PredictedPoint> path;
  const PathState end = integrate_descent({0.0, 0.0, 30000.0, 0.0}, 0.0, 5.0, exponential, ten_east, {}, &path);
  const double expected = 2.0 * 7000.0 / 5.0 * (1.0 - std::exp(-30000.0 / 14000.0));
  EXPECT_NEAR(end.seconds, 2471.506, 0.1);
  EXPECT_NEAR(end.seconds, expected, 0.1);
  EXPECT_NEAR(displacement_m(0, 0, end.latitude, end.longitude).east, 10.0 * expected, 1.0);
  EXPECT_NEAR(end.latitude, 0.0, 1e-9);
  EXPECT_EQ(end.altitude, 0.0);
  // A point every 250 m, the last one at the ground.
  ASSERT_EQ(path.size(), 120u);
  EXPECT_DOUBLE_EQ(path.front().altitude, 29750.0);
  EXPECT_DOUBLE_EQ(path.back().altitude, 0.0);
  EXPECT_DOUBLE_EQ(path.back().seconds, end.seconds);
}

TEST(DescentIntegrator, TimesUnderTheStandardAtmosphereAndAStartBetweenSteps) {
  const DensityFunction isa = isa_density;
  const WindFunction calm = [](double) { return WindVector{}; };
  EXPECT_NEAR(integrate_descent({0, 0, 30000, 0}, 0, 5.0, isa, calm).seconds, 2749.83, 0.05);
  EXPECT_NEAR(integrate_descent({0, 0, 20000, 0}, 0, 5.0, isa, calm).seconds, 2378.03, 0.05);
  EXPECT_NEAR(integrate_descent({0, 0, 10000, 0}, 0, 5.0, isa, calm).seconds, 1560.80, 0.05);
  // The last step is shorter; a start at or below the ground goes nowhere.
  const double a = integrate_descent({0, 0, 10003.7, 0}, 150.0, 5.0, isa, calm).seconds;
  const double b = integrate_descent({0, 0, 10003.7, 0}, 150.0, 5.0, isa, calm, {1.0, 0.0}).seconds;
  EXPECT_NEAR(a, b, 0.01);
  EXPECT_EQ(integrate_descent({1, 2, 100, 0}, 150.0, 5.0, isa, calm).seconds, 0.0);
}

TEST(WindProfile, BandMeansInterpolationAndTheAntimeridian) {
  WindProfile w;
  // Two samples in the band 1000-1100 m: 10 s east at 2 m/s and 30 s at 6 m/s
  // give the displacement-weighted mean 5 m/s, not the mean of the two.
  auto east = [](double metres) { return metres / (kMeanEarthRadius * std::cos(45.0 * 3.14159265358979 / 180.0)) *
                                         180.0 / 3.14159265358979; };
  w.add(45, 0, 1010, 45, east(20), 1060, 10);
  w.add(45, 0, 1040, 45, east(180), 1090, 30);
  w.add(45, 0, 2010, 45, east(100), 2090, 10);  // 10 m/s in the band 2000-2100 m
  EXPECT_NEAR(w.at(1050).east, 5.0, 1e-6);
  EXPECT_NEAR(w.at(1550).east, 7.5, 1e-6);   // halfway between the bands' centres
  EXPECT_NEAR(w.at(100).east, 5.0, 1e-6);    // below the lowest: the lowest
  EXPECT_NEAR(w.at(25000).east, 10.0, 1e-6);  // above the highest: the highest
  EXPECT_EQ(w.highest_measured(), 2100.0);
  // A pair across the antimeridian is a short eastward step, not a trip round the Earth.
  WindProfile across;
  across.add(0, 179.9999, 500, 0, -179.9999, 540, 10);
  EXPECT_NEAR(across.at(520).east, 0.0002 * 111195.08 / 10, 0.01);
  double lat = 0, lon = 179.9999;
  move_position(lat, lon, 22.24, 0);
  EXPECT_NEAR(lon, -179.9999, 1e-6);
}

}  // namespace
}  // namespace vorn::station
