// Strip chart costs: append per point, bytes per point, and a paint of the
// whole chart (800 x 500, offscreen) at 1k, 100k and 1M points.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/teechart/tchart.h"

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "bench_teechart";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> instance = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
  }();
  return *instance;
}

double wave(std::size_t i) { return 100.0 + 20.0 * std::sin(static_cast<double>(i) * 0.001) + (i % 7); }

// Appends with a counter label, as the decoders do.
void BM_AppendCounterLabel(benchmark::State& state) {
  app();
  teechart::TChart chart("Chart_mesure1");
  auto& s = chart.AddFastLineSeries("Series1");
  chart.ApplyStripChartLook();
  std::size_t i = 0;
  char label[24];
  for (auto _ : state) {
    const int len = std::snprintf(label, sizeof label, "%zu", ++i);
    s.AddY(wave(i), std::string_view(label, static_cast<std::size_t>(len)), teechart::clRed);
    if (s.Count() >= 4000000) {
      state.PauseTiming();
      s.Clear();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendCounterLabel);

// Appends with an easting text ("448251.90"), packed too.
void BM_AppendNumberLabel(benchmark::State& state) {
  app();
  teechart::TChart chart("Chart15");
  auto& s = chart.AddFastLineSeries("Series17");
  std::size_t i = 0;
  char label[24];
  for (auto _ : state) {
    ++i;
    const int len = std::snprintf(label, sizeof label, "%7.2f", 448000.0 + static_cast<double>(i % 100000) * 0.01);
    s.AddY(wave(i), std::string_view(label, static_cast<std::size_t>(len)), teechart::clRed);
    if (s.Count() >= 4000000) {
      state.PauseTiming();
      s.Clear();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendNumberLabel);

void BM_BytesPerPoint(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  double bytes = 0;
  for (auto _ : state) {
    teechart::PointStore store;
    for (std::size_t i = 0; i < n; ++i) store.append(wave(i), std::to_string(i + 1), teechart::clRed);
    bytes = static_cast<double>(store.bytes_used());
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes_per_point"] = bytes / static_cast<double>(n);
}
BENCHMARK(BM_BytesPerPoint)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The labels the station's series get, straight into a store (no chart).
enum Feed { kCounter, kNullCounter, kInterleaved, kEasting };

std::string feed_label(Feed feed, std::size_t i) {
  char label[24];
  int len = 0;
  switch (feed) {
    case kCounter:
    case kNullCounter:
      len = std::snprintf(label, sizeof label, "%zu", i + 1);
      break;
    case kInterleaved:  // two counters by turns, as fix qualities and frames on one chart
      len = std::snprintf(label, sizeof label, "%zu", i / 2 + 1);
      break;
    case kEasting:
      len = std::snprintf(label, sizeof label, "%7.2f", 448000.0 + static_cast<double>(i % 100000) * 0.37);
      break;
  }
  return std::string(label, static_cast<std::size_t>(len));
}

void add(teechart::PointStore& store, Feed feed, double y, std::string_view label) {
  if (feed == kNullCounter)
    store.append_null(label, teechart::clRed);
  else
    store.append(y, label, teechart::clRed);
}

// Append cost per point (labels and values made beforehand), and the bytes a
// point takes once 1M are held.
void BM_StoreAppend(benchmark::State& state) {
  const auto feed = static_cast<Feed>(state.range(0));
  constexpr std::size_t kPoints = 1000000;
  std::vector<std::string> labels(kPoints);
  std::vector<double> values(kPoints);
  for (std::size_t k = 0; k < kPoints; ++k) {
    labels[k] = feed_label(feed, k);
    values[k] = wave(k);
  }
  teechart::PointStore store;
  std::size_t i = 0;
  for (auto _ : state) {
    add(store, feed, values[i], labels[i]);
    if (++i == kPoints) {
      state.PauseTiming();
      store.clear();
      i = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  teechart::PointStore full;
  for (std::size_t k = 0; k < kPoints; ++k) add(full, feed, values[k], labels[k]);
  state.counters["bytes_per_point_1M"] = static_cast<double>(full.bytes_used()) / static_cast<double>(kPoints);
}
BENCHMARK(BM_StoreAppend)->ArgName("counter0_null1_interleaved2_easting3")->DenseRange(0, 3);

// What a paint asks of the store: the vertices for 800 pixel columns.
void BM_Decimate(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  teechart::PointStore store;
  for (std::size_t i = 0; i < n; ++i) store.append(wave(i), std::to_string(i + 1), teechart::clRed);
  std::size_t vertices = 0;
  for (auto _ : state) {
    const teechart::Polylines lines = store.decimate(800);
    vertices = 0;
    for (const auto& line : lines) vertices += line.size();
    benchmark::DoNotOptimize(vertices);
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_Decimate)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// One new point, then a paint of the whole chart into an image: what a
// repaint of the page costs while points arrive.
void BM_Paint(benchmark::State& state) {
  app();
  const auto n = static_cast<std::size_t>(state.range(0));
  teechart::TChart chart("Chart_mesure1");
  auto& s = chart.AddFastLineSeries("Series1");
  chart.ApplyStripChartLook();
  chart.SetTitleLines({"mesure capteur 1"});
  for (std::size_t i = 0; i < n; ++i) s.AddY(wave(i), std::to_string(i + 1), teechart::clRed);
  QWidget* w = chart.widget();
  w->resize(800, 500);
  QImage image(800, 500, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    s.AddY(wave(s.Count()), "1", teechart::clRed);
    image.fill(Qt::white);
    QPainter p(&image);
    w->render(&p);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["vertices"] = static_cast<double>(chart.PaintedVertexCount());
}
BENCHMARK(BM_Paint)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same paint with nothing new: the chart is not brought up to date again.
void BM_PaintUnchanged(benchmark::State& state) {
  app();
  const auto n = static_cast<std::size_t>(state.range(0));
  teechart::TChart chart("Chart_mesure1");
  auto& s = chart.AddFastLineSeries("Series1");
  chart.ApplyStripChartLook();
  for (std::size_t i = 0; i < n; ++i) s.AddY(wave(i), std::to_string(i + 1), teechart::clRed);
  QWidget* w = chart.widget();
  w->resize(800, 500);
  QImage image(800, 500, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&image);
    w->render(&p);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaintUnchanged)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Points arriving on a chart of a hidden page: no paint, one flag a point.
void BM_AppendHidden1M(benchmark::State& state) {
  app();
  teechart::TChart chart("Chart_mesure3");
  auto& s = chart.AddFastLineSeries("Series3");
  for (std::size_t i = 0; i < 1000000; ++i) s.AddY(wave(i), "1", teechart::clRed);
  std::size_t i = 0;
  for (auto _ : state) s.AddY(wave(++i), "7", teechart::clRed);
  state.counters["refreshes"] = static_cast<double>(chart.RefreshCount());
}
BENCHMARK(BM_AppendHidden1M);

}  // namespace

BENCHMARK_MAIN();
