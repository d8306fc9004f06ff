// The page "Carte" painting a 100,000-point track over tiles, offscreen, at
// 1000 x 700: the whole flight in view (zoom 9, thinned to its pixels), a
// closer view (zoom 13, most of the track out of view), and the first paint
// at a zoom level not drawn before (its thinning included).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>

#include "mapview/carte.h"
#include "tests/support/generated_tiles.h"

namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "bench_map";
  static char* argv[] = {name, nullptr};
  static QApplication* a = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *a;
}

// A flight of 100,000 fixes: a climb drifting east with a receiver's jitter.
void fill(TCarte& c) {
  for (int i = 0; i < 100000; ++i) {
    const double a = i / 100000.0;
    c.ajouter_point_gga(45.75 + 0.3 * a * a + 2e-5 * std::sin(i * 0.7),
                        4.85 + 0.6 * std::sin(a * 2.2) + 2e-5 * std::cos(i * 1.3));
  }
}

struct Fixture {
  bool started = (application(), true);  // before any widget
  QTemporaryDir dir;
  TCarte carte;
  QImage target{1000, 700, QImage::Format_ARGB32_Premultiplied};
  explicit Fixture(int zoom) {
    vorn::testing::write_tile_folder(dir.filePath(QStringLiteral("t")),
                                     vorn::testing::tiles_covering(45.3, 4.0, 46.4, 5.8, zoom, zoom));
    carte.resize(1000, 700);
    carte.set_tuiles(dir.filePath(QStringLiteral("t")));
    fill(carte);
    carte.centrer({45.9, 5.2}, zoom);
    // The view's tiles read before the timing starts.
    QElapsedTimer t;
    t.start();
    do {
      paint();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(1);
    } while (carte.tuiles_en_attente() && t.elapsed() < 20000);
  }
  void paint() {
    QPainter p(&target);
    carte.render(&p);
  }
};

void BM_CartePaint(benchmark::State& state) {
  Fixture f(int(state.range(0)));
  for (auto _ : state) f.paint();
  state.counters["tiles"] = f.carte.tuiles_dessinees();
  state.counters["track_points"] = double(f.carte.trace_gga().size());
  state.counters["points_drawn_at_zoom"] = double(f.carte.trace_gga().at_zoom(int(state.range(0))).size());
}
BENCHMARK(BM_CartePaint)->Arg(9)->Arg(13)->Unit(benchmark::kMillisecond);

void BM_CarteFirstPaintAtANewZoom(benchmark::State& state) {
  application();
  for (auto _ : state) {
    state.PauseTiming();
    TCarte carte;
    carte.resize(1000, 700);
    fill(carte);
    carte.centrer({45.9, 5.2}, 10);
    QImage target(1000, 700, QImage::Format_ARGB32_Premultiplied);
    state.ResumeTiming();
    QPainter p(&target);
    carte.render(&p);
  }
}
BENCHMARK(BM_CarteFirstPaintAtANewZoom)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
