// The station's pace over a long flight fed at full speed through a real
// pseudo-terminal: lines a second and processor time a line, slice after
// slice, and the last slice against the first (the station should handle
// its last lines as fast as its first: target 1.20 at most). Figures only:
// the soak test checks what does not depend on the machine's speed.
//
//   vorn-bench-soak [LINES]     1,000,000 by default, in slices of a tenth
#include "tests/e2e/faults/station_harness.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kSlowdownTarget = 1.20;     // processor time a line, last slice against the first

// The station as its journal reached the end of a slice.
struct Milestone {
  double wall_ms = -1;  // since the first byte was sent
  double cpu_s = 0;     // processor time of the station
  long rss_kb = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::size_t lines_wanted = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  const std::size_t slice = std::max<std::size_t>(1, lines_wanted / 10);
  const std::size_t count = slice * 10;
  using namespace faults;
  const std::vector<std::string> lines = flight_lines(count, 9);
  const std::string bytes = wire_bytes(lines);
  StationDir dir;
  Pty pty;
  if (!pty.ok()) {
    std::fprintf(stderr, "vorn-bench-soak: no pseudo-terminal\n");
    return 1;
  }
  dir.map_com1(pty.slave_path());
  Station station(dir);
  if (!station.start(60 * 60 * 1000, false) || !pty.wait_until_opened(kHangMs) || dir.journals().size() != 1) {
    std::fprintf(stderr, "vorn-bench-soak: the station did not start: %s\n", station.stderr_text().c_str());
    return 1;
  }
  const std::string journal = dir.file(dir.journals()[0]);

  std::vector<Milestone> at(11);
  at[0] = {0, station.cpu_seconds(), station.rss_kb()};
  JournalFollower follower(journal);
  StreamWriter writer(pty, bytes);
  const auto start = Clock::now();
  writer.start();
  std::size_t records = 0;
  while (records < count && ms_since(start) < kHangMs && station.running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    records = follower.records();
    for (std::size_t k = 1; k <= records / slice && k < at.size(); ++k)
      if (at[k].wall_ms < 0) at[k] = {ms_since(start), station.cpu_seconds(), station.rss_kb()};
  }
  writer.stop_and_join();
  station.kill_now();
  if (records < count) {
    std::fprintf(stderr, "vorn-bench-soak: %zu of %zu lines journalled\n", records, count);
    return 1;
  }
  std::printf("soak: %zu lines, %zu bytes, at full speed through a pseudo-terminal\n", count, bytes.size());
  for (std::size_t k = 1; k < at.size(); ++k)
    std::printf("  %7zu lines at %6.1f s: %6.0f lines/s, %5.1f us of processor a line, VmRSS %6ld kB\n", k * slice,
                at[k].wall_ms / 1000.0, double(slice) / ((at[k].wall_ms - at[k - 1].wall_ms) / 1000.0),
                (at[k].cpu_s - at[k - 1].cpu_s) * 1e6 / double(slice), at[k].rss_kb);
  const double cpu_first = (at[1].cpu_s - at[0].cpu_s) / double(slice);
  const double cpu_last = (at[10].cpu_s - at[9].cpu_s) / double(slice);
  std::printf("processor time a line: %.1f us over the first slice, %.1f us over the last: %.2f (target: %.2f at most)\n",
              cpu_first * 1e6, cpu_last * 1e6, cpu_first > 0 ? cpu_last / cpu_first : 0.0, kSlowdownTarget);
  return 0;
}
