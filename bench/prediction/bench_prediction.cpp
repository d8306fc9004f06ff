// The landing predictor per fix: a whole synthetic flight (pad, ascent to
// 30 km, descent) at one fix a second, predicted at every fix as vorn-decode
// --predict does; and the costliest single predictions (rising at 1 km:
// "burst now" from 1 km and "burst at 30 km", 29 km up and 30 km down; and
// falling from 30 km). Target: under 1 ms a fix.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "station/landing_predictor.h"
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
