// The station's line spine, measured on an offscreen window: the receive
// path per line without and with the journal, its parts (cutting,
// classifier, each decoder), an event of a flood without carriage return,
// the folded repaints of a burst, and the window's build and first paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/TForm1.h"
#include "station/frame_classifier.h"
#include "tests/support/memory_byte_port.h"
#include "text/text_file.h"
#include "tests/support/scripted_dialogs.h"
#include "platform/vcl/widgets/regional.h"
#include "platform/vcl/widgets/repaint.h"

namespace {

using vorn::TForm1;

// An application in a scratch working directory, with every dialog answered.
struct Setting {
  Setting() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QApplication>(argc, argv);
    QDir::setCurrent(dir.path());
    qputenv("VORN_STATION_SETTINGS", (dir.path() + QStringLiteral("/vorn-station.ini")).toLocal8Bit());
    vcl::set_dialogs(std::make_unique<vcl::ScriptedDialogs>());
  }
  // Qt's own globals are gone by the time a static is destroyed at exit: the
  // application is left to the end of the process.
  ~Setting() { (void)app.release(); }
  int argc = 1;
  char name[16] = "bench_station";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;
  QTemporaryDir dir;
};

Setting& setting() {
  static Setting s;
  return s;
}

std::unique_ptr<TForm1> make_window() {
  setting();
  auto line = std::make_shared<comport::MemoryLine>();
  return std::make_unique<TForm1>([line] { return std::make_unique<comport::MemoryBytePort>(line); });
}

// The link's lines of the sample flight: telemetry frames, GGA sentences and
// APRS reports as they come, without the journal's time stamps.
const std::vector<std::string>& flight_lines() {
  static const std::vector<std::string> lines = [] {
    vcl::TextReader r(std::string(VORN_SOURCE_DIR) + "/tests/data/flight_short.1");
    std::vector<std::string> v;
    r.read_line();
    while (!r.eof()) {
      std::string l = r.read_line();
      if (l.size() > 9) v.push_back(l.substr(9));
    }
    return v;
  }();
  return lines;
}

struct Stream {
  std::string bytes;
  long lines = 0;
};

// The lines that `keep` accepts, each ended by CR LF, repeated to about 64 KiB.
template <typename Keep>
Stream stream_of(Keep keep) {
  Stream s;
  while (s.bytes.size() < 64 * 1024) {
    for (const std::string& l : flight_lines()) {
      if (!keep(l)) continue;
      s.bytes += l;
      s.bytes += "\r\n";
      ++s.lines;
    }
  }
  return s;
}

const Stream& mixed() {
  static const Stream s = stream_of([](const std::string&) { return true; });
  return s;
}

// Feeds the stream in events of at most 2048 bytes, as the serial component
// delivers them; every 100,000 lines the charts are emptied (outside the
// timing) so that the run measures a connection of realistic length.
void feed(benchmark::State& state, TForm1& f, const Stream& s) {
  long lines = 0;
  long since_reset = 0;
  for (auto _ : state) {
    for (std::size_t pos = 0; pos < s.bytes.size(); pos += 2048) {
      const std::size_t n = std::min<std::size_t>(2048, s.bytes.size() - pos);
      f.CommPortDriverReceiveData(f.CommPortDriver, s.bytes.data() + pos, static_cast<int>(n));
    }
    lines += s.lines;
    since_reset += s.lines;
    if (since_reset >= 100000) {
      state.PauseTiming();
      f.RAZ_courbes();
      since_reset = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(lines);
  // Seconds per millionth of the lines: microseconds per line.
  state.counters["us_per_line"] = benchmark::Counter(static_cast<double>(lines) * 1e-6,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The receive path per line, no journal open: cutting, classifying, the
// decoders and their displays. The window is hidden, so no paint is made.
void BM_ReceiveLine_NoJournal(benchmark::State& state) {
  auto f = make_window();
  if (!f->etat.nom_fichier_TLM.empty() || f->journal.append("", "") != vorn::Journal::Outcome::NoJournal)
    state.SkipWithError("a journal is open");
  feed(state, *f, mixed());
}
BENCHMARK(BM_ReceiveLine_NoJournal)->Unit(benchmark::kMicrosecond);

// The same with the window shown: the folded repaints (at most 25 a second)
// are paid inside the path.
void BM_ReceiveLine_NoJournal_Shown(benchmark::State& state) {
  auto f = make_window();
  f->show();
  QCoreApplication::processEvents();
  feed(state, *f, mixed());
}
BENCHMARK(BM_ReceiveLine_NoJournal_Shown)->Unit(benchmark::kMicrosecond);

// Parts of the path: lines that hold no marker (cutting, memo, Label1, the
// time stamp), and each kind of line alone (its decoder and displays).
const Stream& no_marker() {
  static const Stream s = [] {
    Stream p;
    for (const std::string& l : flight_lines()) {
      std::string plain = l;
      for (char& c : plain)
        if (c == '{' || c == '!' || c == '$') c = '#';
      p.bytes += plain + "\r\n";
      ++p.lines;
    }
    while (p.bytes.size() < 64 * 1024) p.bytes += p.bytes, p.lines *= 2;
    return p;
  }();
  return s;
}

void BM_ReceiveLine_NoMarker(benchmark::State& state) {
  auto f = make_window();
  feed(state, *f, no_marker());
}
BENCHMARK(BM_ReceiveLine_NoMarker)->Unit(benchmark::kMicrosecond);

// The spine with the journal, without decoders: what the journal adds per line.
void BM_ReceiveLine_NoMarker_Journal(benchmark::State& state) {
  auto f = make_window();
  f->ouverture_fichier_enregistrement_TLM();
  feed(state, *f, no_marker());
  ::unlink(f->etat.nom_fichier_TLM.c_str());
}
BENCHMARK(BM_ReceiveLine_NoMarker_Journal)->Unit(benchmark::kMicrosecond);

void BM_ReceiveLine_TelemetryOnly(benchmark::State& state) {
  static const Stream s = stream_of([](const std::string& l) { return l.rfind("{{", 0) == 0; });
  auto f = make_window();
  feed(state, *f, s);
}
BENCHMARK(BM_ReceiveLine_TelemetryOnly)->Unit(benchmark::kMicrosecond);

void BM_ReceiveLine_GgaOnly(benchmark::State& state) {
  static const Stream s = stream_of([](const std::string& l) { return l.rfind("$GPGGA", 0) == 0; });
  auto f = make_window();
  feed(state, *f, s);
}
BENCHMARK(BM_ReceiveLine_GgaOnly)->Unit(benchmark::kMicrosecond);

void BM_ReceiveLine_AprsOnly(benchmark::State& state) {
  static const Stream s = stream_of([](const std::string& l) { return l.find('!') != std::string::npos; });
  auto f = make_window();
  feed(state, *f, s);
}
BENCHMARK(BM_ReceiveLine_AprsOnly)->Unit(benchmark::kMicrosecond);

// The classifier alone over the mixed lines.
void BM_Classifier(benchmark::State& state) {
  vorn::StationState s;
  const auto& lines = flight_lines();
  std::size_t i = 0;
  for (auto _ : state) {
    s.trame.assign(lines[i]);
    s.clear_flags();
    vorn::classify_frame(s);
    benchmark::DoNotOptimize(s.debut_TLM);
    if (++i == lines.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Classifier);

// The receive path with the journal: each record opens, appends and closes
// the file. Beside it, a bare open + write + close of the same record size,
// which is what the journal cannot do without.
void BM_ReceiveLine_Journal(benchmark::State& state) {
  auto f = make_window();
  f->ouverture_fichier_enregistrement_TLM();
  feed(state, *f, mixed());
  ::unlink(f->etat.nom_fichier_TLM.c_str());
}
BENCHMARK(BM_ReceiveLine_Journal)->Unit(benchmark::kMicrosecond);

void BM_BareOpenWriteClose(benchmark::State& state) {
  setting();
  const std::string path = "bare.journal";
  ::close(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
  // The mean record of the mixed stream: time stamp, blank, line, CR LF.
  const std::size_t record = 9 + (mixed().bytes.size() / mixed().lines - 2) + 2;
  const std::string data(record, 'x');
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 || ::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
      state.SkipWithError("write failed");
      break;
    }
    ::close(fd);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["record_bytes"] = static_cast<double>(record);
  ::unlink(path.c_str());
}
BENCHMARK(BM_BareOpenWriteClose);

// The journal's own append (time stamp given), without the window.
void BM_JournalAppend(benchmark::State& state) {
  setting();
  vorn::Journal j;
  j.create("01/01/2000", "Fichier de telemesure  bench");
  const std::string& line = flight_lines()[1];
  for (auto _ : state) benchmark::DoNotOptimize(j.append("12:00:00", line));
  state.SetItemsProcessed(state.iterations());
  ::unlink(j.name().c_str());
}
BENCHMARK(BM_JournalAppend);

// One event of 2048 bytes without carriage return while the working line is
// already Arg bytes long: its cost must not grow with the line.
void BM_FloodEvent(benchmark::State& state) {
  auto f = make_window();
  f->show();
  QCoreApplication::processEvents();
  const std::string block(2048, 'z');
  std::string start(static_cast<std::size_t>(state.range(0)), 'y');
  if (!start.empty()) f->CommPortDriverReceiveData(f->CommPortDriver, start.data(), static_cast<int>(start.size()));
  for (auto _ : state) f->CommPortDriverReceiveData(f->CommPortDriver, block.data(), static_cast<int>(block.size()));
  state.SetBytesProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_FloodEvent)->Arg(0)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);

// One second of decoding on a shown window, each decoded frame asking for a
// repaint at once: how many real paints were made.
void BM_RepaintBurst(benchmark::State& state) {
  auto f = make_window();
  f->show();
  QCoreApplication::processEvents();
  const Stream& s = mixed();
  for (auto _ : state) {
    const long before = vcl::real_paint_count();
    QElapsedTimer t;
    t.start();
    long lines = 0;
    while (t.elapsed() < 1000) {
      for (std::size_t pos = 0; pos < s.bytes.size(); pos += 2048) {
        const std::size_t n = std::min<std::size_t>(2048, s.bytes.size() - pos);
        f->CommPortDriverReceiveData(f->CommPortDriver, s.bytes.data() + pos, static_cast<int>(n));
      }
      lines += s.lines;
    }
    const double seconds = static_cast<double>(t.elapsed()) / 1000.0;
    state.counters["paints_per_s"] = static_cast<double>(vcl::real_paint_count() - before) / seconds;
    state.counters["lines_per_s"] = static_cast<double>(lines) / seconds;
  }
}
BENCHMARK(BM_RepaintBurst)->Iterations(1)->Unit(benchmark::kMillisecond);

// The window built and first painted, offscreen.
void BM_WindowBuildAndFirstPaint(benchmark::State& state) {
  setting();
  for (auto _ : state) {
    auto f = make_window();
    f->show();
    f->repaint();
    QCoreApplication::processEvents();
    state.PauseTiming();
    f.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WindowBuildAndFirstPaint)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
