// Costs of the XY chart: a whole paint with a long track, adding a point,
// and Rescale (which reads the series' extents, never their points).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "xychart/xy_chart.h"

namespace {

class BenchChart : public TXYChart {
 public:
  using TXYChart::Paint;
};

// A station-like chart of 1000 x 700 pixels with a wandering track of n fixes
// (longitude, latitude in degrees around 2.35 E, 48.85 N).
std::unique_ptr<BenchChart> TrackChart(int n) {
  auto chart = std::make_unique<BenchChart>();
  chart->resize(1000, 700);
  chart->SetCaption("Position GPS");
  chart->SetLeftCaption("Latitude");
  chart->SetBottomCaption("Longitude");
  chart->SetLeftMargin(80);
  chart->SetBorderStyle(bsSingle);
  chart->SetGrid(gtBoth);
  chart->SetGridStyle(vcl::psDash);
  double lon = 2.35, lat = 48.85;
  for (int i = 0; i < n; ++i) {
    lon += 1e-5 * std::sin(i * 0.001) + 2e-6 * ((i * 7919) % 13 - 6);
    lat += 1e-5 * std::cos(i * 0.0013) + 2e-6 * ((i * 104729) % 11 - 5);
    chart->AddPoint(0, XYPoint(lon, lat));
  }
  chart->Rescale();
  return chart;
}

void BM_PaintTrack(benchmark::State& state) {
  auto chart = TrackChart(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    chart->Paint();
    benchmark::ClobberMemory();
  }
  state.counters["points"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PaintTrack)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_AddPoint(benchmark::State& state) {
  auto chart = std::make_unique<TXYChart>();
  double x = 0;
  for (auto _ : state) {
    chart->AddPoint(0, XYPoint(x, -x));
    x += 1e-6;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddPoint);

// Rescale on a hidden chart: the recomputation alone (the paint waits for
// the chart to be shown).
void BM_Rescale(benchmark::State& state) {
  auto chart = TrackChart(static_cast<int>(state.range(0)));
  chart->AddPoint(3, XYPoint(2.3, 48.8));  // four series
  for (auto _ : state) chart->Rescale();
  state.counters["points"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Rescale)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
