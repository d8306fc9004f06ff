// The replay of a long journal in the window, offscreen, with the page
// "mesure 1" shown; and the receive handler with one poll's worth of bytes
// at 115,200 bits per second.
//
//   bench_replay --benchmark_filter=Replay    (25k, 50k and 100k lines)
//
// Targets: 100,000 lines in under 2 s, the cost of a line not growing with
// the length of the file; one poll's block (576 bytes) in under 10 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/TForm1.h"
#include "tests/support/memory_byte_port.h"
#include "tests/support/scripted_dialogs.h"
#include "platform/vcl/widgets/repaint.h"

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "bench_replay";
  static char* argv[] = {name, nullptr};
  static QApplication* a = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *a;
}

std::string two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

// A flight as the TNC gives it, one second after the other: a GGA fix and
// two telemetry frames a second, an APRS report every 30 s. Positions climb
// and drift, the measures wander. The lines carry no time stamp when `stamped`
// is false (what the radio sends), and the journal's stamp otherwise.
class Flight {
 public:
  // `checksums`: the GGA sentences carry their right checksum (the trackers
  // and the landing predictor take them), else a fixed one that is wrong for most.
  explicit Flight(bool stamped, bool checksums = false) : stamped_(stamped), checksums_(checksums) {}

  std::string next_line() {
    if (queue_.empty()) {
      ++second_;
      queue_ = {gga(), telemetry(), telemetry()};
      if (second_ % 30 == 0) queue_.push_back(aprs());
    }
    std::string line = stamp() + queue_.front();
    queue_.erase(queue_.begin());
    return line;
  }

 private:
  std::string stamp() const {
    if (!stamped_) return {};
    const int t = 11 * 3600 + 15 * 60 + second_;
    return two(t / 3600 % 24) + ":" + two(t / 60 % 60) + ":" + two(t % 60) + " ";
  }
  std::string gga() {
    const int t = 10 * 3600 + 15 * 60 + second_;
    const double lat_min = 51.2345 + second_ * 0.0024;
    const double lon_min = 21.5678 + second_ * 0.0042;
    char b[128];
    std::snprintf(b, sizeof b, "$GPGGA,%02d%02d%02d.00,48%07.4f,N,002%07.4f,E,1,08,1.1,%.1f,M,47.3,M,,*65",
                  t / 3600 % 24, t / 60 % 60, t % 60, std::fmod(lat_min, 60.0), std::fmod(lon_min, 60.0),
                  140.7 + second_ * 5.1);
    if (checksums_) {
      std::string g = b;
      g.resize(g.size() - 3);
      unsigned char sum = 0;
      for (std::size_t i = 1; i < g.size(); ++i) sum ^= static_cast<unsigned char>(g[i]);
      std::snprintf(b, sizeof b, "%s*%02X", g.c_str(), sum);
    }
    return b;
  }
  std::string telemetry() {
    std::string s = "{{A1 ";
    for (int i = 0; i < 8; ++i) {
      char b[8];
      std::snprintf(b, sizeof b, "%03X", int(raw_(gen_)));
      s += b;
      s += i < 7 ? "  " : " OK";
    }
    return s;
  }
  std::string aprs() const {
    char b[96];
    std::snprintf(b, sizeof b, "F6XYZ-11>APRS:!4851.35N/00221.78EO050/012/A=%06d", 545 + second_ * 16);
    return b;
  }

  bool stamped_;
  bool checksums_ = false;
  int second_ = 0;
  std::vector<std::string> queue_;
  std::mt19937 gen_{42};
  std::uniform_int_distribution<int> raw_{0x200, 0xE00};
};

std::string write_journal(const std::string& path, long lines, bool checksums = false) {
  std::ofstream out(path, std::ios::binary);
  out << "Fichier de telemesure  station sol VORN\r\n";
  Flight flight(true, checksums);
  for (long i = 0; i < lines; ++i) out << flight.next_line() << "\r\n";
  return path;
}

struct Window {
  Window() {
    app();
    QDir::setCurrent(dir.path());
    QFile::copy(QStringLiteral(VORN_DATA_DIR "/Equation.txt"), dir.filePath(QStringLiteral("Equation.txt")));
    vcl::set_dialogs(std::unique_ptr<vcl::DialogAnswerer>(dialogs = new vcl::ScriptedDialogs));
    form = std::make_unique<vorn::TForm1>(comport::memory_port_factory(line));
    form->PageControl1->SetActivePage(form->pages[0]);
    form->resize(1366, 740);
    form->show();
    QApplication::processEvents();
    dialogs->messages.clear();
  }
  ~Window() {
    form.reset();
    vcl::set_dialogs(nullptr);
  }
  QTemporaryDir dir;
  std::shared_ptr<comport::MemoryLine> line = std::make_shared<comport::MemoryLine>();
  vcl::ScriptedDialogs* dialogs = nullptr;
  std::unique_ptr<vorn::TForm1> form;
};

void BM_Replay(benchmark::State& state) {
  Window w;
  const long lines = state.range(0);
  const std::string path = write_journal(w.dir.filePath(QStringLiteral("flight.1")).toStdString(), lines);
  for (auto _ : state) {
    w.dialogs->file_answers.push_back({true, path});
    w.form->Button_start->Click();
    vcl::flush_all();
    QApplication::processEvents();  // the last state is painted
  }
  if (!w.dialogs->messages.empty()) state.SkipWithError(w.dialogs->messages.back().text.c_str());
  state.SetItemsProcessed(state.iterations() * lines);
  // Seconds a line ("u" for microseconds).
  state.counters["per_line"] =
      benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["tlm"] = w.form->etat.nb_trames_TLM;
  state.counters["fixes"] = w.form->etat.nb_trames_GPGGA_valides;
  state.counters["aprs"] = w.form->etat.nb_trames_APRS;
}
BENCHMARK(BM_Replay)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The replay of one line of 1, 4 and 16 MB without a line end, a telemetry
// frame in its middle: the cost of a long line should follow its length
// (per_byte the same for every size). The window's tests check what it
// shows; this says how long it takes.
void BM_ReplayOneLongLine(benchmark::State& state) {
  Window w;
  std::string file(std::size_t(state.range(0)) << 20, 'A');
  for (std::size_t i = 0; i < file.size(); i += 997) file[i] = char('B' + i % 20);
  const std::string frame = "{{A1 4A1  CEE  D53  8D3  390  261  65C  BD9 OK";
  file.replace(file.size() / 2, frame.size(), frame);
  const std::string path = w.dir.filePath(QStringLiteral("long.1")).toStdString();
  std::ofstream(path, std::ios::binary) << file;
  for (auto _ : state) {
    w.dialogs->file_answers.push_back({true, path});
    w.form->Button_start->Click();
    vcl::flush_all();
    QApplication::processEvents();  // the memo shows it
  }
  if (w.form->etat.nb_trames_TLM != 1) state.SkipWithError("the frame in the line was not decoded");
  state.SetBytesProcessed(state.iterations() * std::int64_t(file.size()));
  state.counters["per_byte"] = benchmark::Counter(double(file.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReplayOneLongLine)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

// The replay of 100,000 lines whose fixes all count (right checksums, a
// climb of 5 m/s: the trackers and the landing predictor take every one),
// with the landing predictor (Arg 1, as the window runs) and without it
// (Arg 0). Target: at most 10 % longer with it.
void BM_ReplayPrediction(benchmark::State& state) {
  Window w;
  w.form->page_vol().prevision_active(state.range(0) != 0);
  const long lines = 100000;
  const std::string path = write_journal(w.dir.filePath(QStringLiteral("flight.1")).toStdString(), lines, true);
  for (auto _ : state) {
    w.dialogs->file_answers.push_back({true, path});
    w.form->Button_start->Click();
    vcl::flush_all();
    QApplication::processEvents();
  }
  if (!w.dialogs->messages.empty()) state.SkipWithError(w.dialogs->messages.back().text.c_str());
  state.counters["per_line"] =
      benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["predicted"] = w.form->page_vol().prevision_atterrissage().any();
}
BENCHMARK(BM_ReplayPrediction)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// One poll's worth at 115,200 bits per second (50 ms, 10 bits a byte: 576
// bytes) of the radio's lines, through the receive handler with a journal open.
void BM_ReceiveOnePoll(benchmark::State& state) {
  Window w;
  w.form->Button_ouverture_port_serie->Click();  // the journal of the connection
  Flight flight(false);
  std::string stream;
  while (stream.size() < 4u << 20) stream += flight.next_line() + "\r";
  constexpr std::size_t kBlock = 576;
  std::size_t at = 0;
  for (auto _ : state) {
    if (at + kBlock > stream.size()) at = 0;
    w.form->CommPortDriverReceiveData(w.form->CommPortDriver, stream.data() + at, int(kBlock));
    at += kBlock;
  }
  state.SetBytesProcessed(state.iterations() * long(kBlock));
  state.counters["tlm"] = w.form->etat.nb_trames_TLM;
  state.counters["fixes"] = w.form->etat.nb_trames_GPGGA_valides;
}
BENCHMARK(BM_ReceiveOnePoll)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
