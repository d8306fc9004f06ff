// What the page "Vol" adds to each fix: a point on each of its two charts
// against UTC time (the store and the coalesced refresh request), and the
// refresh of a chart holding a long flight, decimated to its pixels.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <memory>

#include "app/utc_chart.h"
#include "app/utc_series.h"

namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "bench_vol";
  static char* argv[] = {name, nullptr};
  static QApplication* a = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *a;
}

void BM_VolChartsPerFix(benchmark::State& state) {
  application();
  vorn::UtcChart altitude("a", "Altitude", "m"), speed("v", "Vitesse verticale", "m/s");
  double t = 0;
  for (auto _ : state) {
    altitude.ajouter(t, 1000 + t * 5);
    speed.ajouter(t, 5.0);
    t += 1;
    if (altitude.points().size() > 500000) {  // a long flight, and no memory growth past it
      state.PauseTiming();
      altitude.vider();
      speed.vider();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VolChartsPerFix);

void BM_UtcSeriesAppend(benchmark::State& state) {
  vorn::UtcSeries s;
  double t = 0;
  for (auto _ : state) {
    s.append(t, std::fmod(t, 100.0));
    t += 1;
  }
  state.counters["bytes_per_point"] = double(s.bytes_used()) / double(std::max<std::size_t>(s.size(), 1));
}
BENCHMARK(BM_UtcSeriesAppend);

void BM_VolChartRefresh(benchmark::State& state) {
  application();
  vorn::UtcChart chart("a", "Altitude", "m");
  chart.resize(600, 300);
  for (long i = 0; i < state.range(0); ++i) chart.ajouter(double(i), std::sin(double(i) * 1e-3) * 1000);
  for (auto _ : state) chart.rafraichir();
  state.counters["vertices"] = chart.sommets();
}
BENCHMARK(BM_VolChartRefresh)->Arg(10000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
