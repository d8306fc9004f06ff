// What the range and bearing cost a fix: the geodesic alone (a balloon tens
// of kilometres away, and a nearly antipodal pair that takes the bisection),
// the look angle alone, and the consumer's whole share of one accepted fix:
// its GGA record taken, then a snapshot with range, bearing, compass point,
// elevation, slant range and ages, as the page would take one per fix.
#include <benchmark/benchmark.h>

#include <string>

#include "geo/compass.h"
#include "geo/geodesy.h"
#include "geo/look_angle.h"
#include "station/range_bearing.h"

namespace {

void BM_GeodesicInverse(benchmark::State& st) {
  double lat = 43.95;
  for (auto _ : st) {
    benchmark::DoNotOptimize(lat);
    auto g = geo::geodesic_inverse(43.70, -0.25, lat, 0.10);
    benchmark::DoNotOptimize(g);
  }
}
BENCHMARK(BM_GeodesicInverse);

void BM_GeodesicInverseNearlyAntipodal(benchmark::State& st) {
  double lat = 29.9;
  for (auto _ : st) {
    benchmark::DoNotOptimize(lat);
    auto g = geo::geodesic_inverse(-30.0, 0.0, lat, 179.8);
    benchmark::DoNotOptimize(g);
  }
}
BENCHMARK(BM_GeodesicInverseNearlyAntipodal);

void BM_LookAngle(benchmark::State& st) {
  double h = 30000;
  for (auto _ : st) {
    benchmark::DoNotOptimize(h);
    auto a = geo::look_angle(43.70, -0.25, 100, 43.95, 0.10, h);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_LookAngle);

void BM_RangeBearingPerFix(benchmark::State& st) {
  using namespace vorn::station;
  OwnPositionSettings settings;
  settings.latitude_deg = 43.70;
  settings.longitude_deg = -0.25;
  settings.altitude_m = 100;
  const OwnPosition own(settings);
  RangeBearing rb(own);
  const std::string text = "$GPGGA,101530.25,4357.0000,N,00006.0000,E,1,07,1.2,30000.0,M,47.3,M,,*00";
  LineRecord line;
  line.line = text;
  line.journal_time = "10:15:30";
  line.received = Clock::now();
  // The record refers to its line; its other members keep their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
  GgaRecord r{.line = line};
#pragma GCC diagnostic pop
  r.end = GgaEnd::Complete;
  r.time = 36930.25;
  r.signed_latitude = 43.95;
  r.signed_longitude = 0.10;
  r.altitude = 30000;
  const Clock::time_point now = line.received;
  for (auto _ : st) {
    r.altitude += 0.1;  // each fix a little higher: nothing is cached
    rb.on_line(line);
    rb.on_gga(r);
    RangeBearingSnapshot s = rb.snapshot(now);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_RangeBearingPerFix);

}  // namespace
