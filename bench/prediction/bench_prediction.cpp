// The landing predictor per fix: a whole synthetic flight (pad, ascent to
// 30 km, descent) at one fix a second, predicted at every fix as vorn-decode
// --predict does; and the costliest single predictions (rising at 1 km:
// "burst now" from 1 km and "burst at 30 km", 29 km up and 30 km down; and
// falling from 30 km), the same over elevation tiles. Target: under 1 ms a fix.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "station/landing_predictor.h"
#include "tests/support/elevation_tiles.h"
#include "tests/support/synthetic_flight.h"

namespace {

using vorn::station::LandingPredictor;

const std::vector<vorn::test::TruthSample>& fixes() {
  static const std::vector<vorn::test::TruthSample> f = vorn::test::fixes_of(vorn::test::make_flight(), 1);
  return f;
}

void feed(LandingPredictor& p, const vorn::test::TruthSample& s) {
  p.fix({36000.0 + s.t, s.latitude, s.longitude, s.altitude, {}});
}

void BM_PredictEveryFixOfAFlight(benchmark::State& state) {
  const auto& f = fixes();
  long predictions = 0;
  for (auto _ : state) {
    LandingPredictor p;
    for (const auto& s : f) {
      feed(p, s);
      predictions += p.outlook().any();
    }
    benchmark::DoNotOptimize(p.outlook());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(f.size()));
  state.counters["per_fix"] = benchmark::Counter(double(f.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
  state.counters["with_prediction"] = double(predictions) / double(state.iterations());
}
BENCHMARK(BM_PredictEveryFixOfAFlight)->Unit(benchmark::kMillisecond);

// One prediction at the fix where the flight stands at `altitude` (rising or falling).
void BM_OnePrediction(benchmark::State& state) {
  const bool falling = state.range(1) != 0;
  const double altitude = double(state.range(0));
  LandingPredictor p;
  p.set_predict_each_fix(false);
  for (const auto& s : fixes()) {
    feed(p, s);
    if (s.descending == falling && (falling ? s.altitude <= altitude : s.altitude >= altitude)) break;
  }
  std::size_t points = 0;
  for (auto _ : state) {
    p.set_settings(p.settings());  // the same fix predicted again
    const auto& o = p.predict();
    points = (o.descent ? o.descent->path.size() : 0) + (o.burst_now ? o.burst_now->path.size() : 0) +
             (o.burst_at ? o.burst_at->path.size() : 0);
    benchmark::DoNotOptimize(o);
  }
  state.counters["path_points"] = double(points);
}
BENCHMARK(BM_OnePrediction)->Args({1000, 0})->Args({15000, 0})->Args({29900, 1})->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The same single predictions over elevation tiles (two 3" .hgt tiles under
// the flight, a slope rising eastwards): the ground looked up at each step
// below 9,000 m.
void BM_OnePredictionOverTiles(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vorn-bench-terrain-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const auto slope = [](double, double lon) { return std::max(150.0, 150 + 1000 * (lon - 4.85)); };
  vorn::testing::write_hgt(dir.string(), "N45E004.hgt", 1201, slope);
  vorn::testing::write_hgt(dir.string(), "N45E005.hgt", 1201, slope);
  vorn::station::PredictionSettings settings;
  settings.terrain_folder = dir.string();
  const bool falling = state.range(1) != 0;
  const double altitude = double(state.range(0));
  LandingPredictor p(settings);
  p.set_predict_each_fix(false);
  for (const auto& s : fixes()) {
    feed(p, s);
    if (s.descending == falling && (falling ? s.altitude <= altitude : s.altitude >= altitude)) break;
  }
  bool on_tiles = false;
  for (auto _ : state) {
    p.set_settings(p.settings());
    const auto& o = p.predict();
    on_tiles = (o.descent && o.descent->ground_from_terrain) || (o.burst_now && o.burst_now->ground_from_terrain);
    benchmark::DoNotOptimize(o);
  }
  state.counters["on_tiles"] = on_tiles;
  fs::remove_all(dir);
}
BENCHMARK(BM_OnePredictionOverTiles)->Args({1000, 0})->Args({15000, 0})->Args({29900, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
