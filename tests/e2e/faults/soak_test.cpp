// A long flight at full speed through a real pseudo-terminal: the station's
// memory stays bounded, it handles the last lines as fast as the first, and
// its journal ends with every line.
#include "tests/e2e/faults/station_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace faults {
namespace {

constexpr std::size_t kLines = 1000000;
constexpr std::size_t kSlice = 100000;   // the pace is compared over the first and the last slice
constexpr long kMemoryLimitKb = 200 * 1024;
constexpr double kSlowdownLimit = 1.20;  // time per line at the end against the start
constexpr int kTimeoutMs = 15 * 60 * 1000;

// The station as the journal reached a multiple of a slice.
struct Milestone {
  double wall_ms = -1;   // since the first byte was sent
  double cpu_s = 0;      // processor time of the station
  long rss_kb = 0;
  std::size_t sent = 0;  // bytes written to the link by then
};

TEST(Soak, AMillionLinesAtFullSpeedKeepMemoryAndPaceAndAreAllJournalled) {
  const std::vector<std::string> lines = flight_lines(kLines, 9);
  const std::string bytes = wire_bytes(lines);
  const DownlinkCounts kinds = count_kinds(lines);
  StationDir dir;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  dir.map_com1(pty.slave_path());
  Station station(dir);
  ASSERT_TRUE(station.start(kTimeoutMs, false));
  ASSERT_TRUE(pty.wait_until_opened(10000)) << station.stderr_text();
  ASSERT_EQ(dir.journals().size(), 1u);
  const std::string journal = dir.file(dir.journals()[0]);

  std::vector<Milestone> at(kLines / kSlice + 1);
  at[0] = {0, station.cpu_seconds(), station.rss_kb(), 0};
  long peak_rss = at[0].rss_kb;

  JournalFollower follower(journal);
  StreamWriter writer(pty, bytes);
  const auto start = Clock::now();
  writer.start();
  std::size_t records = 0;
  while (records < kLines && ms_since(start) < kTimeoutMs && station.running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    records = follower.records();
    const long rss = station.rss_kb();
    peak_rss = std::max(peak_rss, rss);
    for (std::size_t k = 1; k <= records / kSlice && k < at.size(); ++k)
      if (at[k].wall_ms < 0) at[k] = {ms_since(start), station.cpu_seconds(), rss, writer.written()};
  }
  const double total_ms = ms_since(start);
  const bool alive = station.running();
  writer.stop_and_join();
  station.kill_now();
  ASSERT_TRUE(alive) << station.stderr_text();
  ASSERT_FALSE(writer.failed());

  std::printf("soak: %zu lines (%ld telemetry, %ld GGA, %ld APRS, %ld other), %zu bytes\n", kLines, kinds.telemetry,
              kinds.gga, kinds.aprs, kinds.other, bytes.size());
  for (std::size_t k = 1; k < at.size() && at[k].wall_ms >= 0; ++k)
    std::printf("  %7zu lines at %6.1f s: %6.0f lines/s, %5.1f us of processor a line, VmRSS %6ld kB, "
                "%5.1f MB sent\n",
                k * kSlice, at[k].wall_ms / 1000.0, double(kSlice) / ((at[k].wall_ms - at[k - 1].wall_ms) / 1000.0),
                (at[k].cpu_s - at[k - 1].cpu_s) * 1e6 / double(kSlice), at[k].rss_kb, double(at[k].sent) / 1e6);
  ASSERT_EQ(records, kLines) << "journalled after " << total_ms << " ms";

  const Milestone& a = at[0];
  const Milestone& b = at[1];
  const Milestone& y = at[at.size() - 2];
  const Milestone& z = at.back();
  const double wall_first = double(kSlice) / ((b.wall_ms - a.wall_ms) / 1000.0);
  const double wall_last = double(kSlice) / ((z.wall_ms - y.wall_ms) / 1000.0);
  const double cpu_first = (b.cpu_s - a.cpu_s) / double(kSlice);
  const double cpu_last = (z.cpu_s - y.cpu_s) / double(kSlice);
  std::printf("soak: %.1f s in all; %.0f lines/s over the first %zu lines, %.0f over the last; processor time a "
              "line %.1f us at the start, %.1f us at the end; VmRSS %ld kB at the start, peak %ld kB\n",
              total_ms / 1000.0, wall_first, kSlice, wall_last, cpu_first * 1e6, cpu_last * 1e6, a.rss_kb, peak_rss);

  EXPECT_LE(peak_rss, kMemoryLimitKb);
  // The station's own time per line, so that other work on the machine does
  // not count; the lines per second above are what an operator would see.
  ASSERT_GT(cpu_first, 0);
  EXPECT_LE(cpu_last / cpu_first, kSlowdownLimit) << "time per line at the end against the start";

  const Journal j = parse_journal(read_file(journal));
  ASSERT_EQ(j.problem, "");
  ASSERT_EQ(j.lines.size(), kLines);
  for (std::size_t i = 0; i < kLines; ++i) ASSERT_EQ(j.lines[i], lines[i]) << "record " << i + 1;
}

}  // namespace
}  // namespace faults
