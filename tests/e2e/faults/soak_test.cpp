// A long flight at full speed through a real pseudo-terminal: the station's
// memory stays bounded and its journal ends with every line. Its pace, first
// lines against last, is a figure of bench/soak (vorn-bench-soak).
#include "tests/e2e/faults/station_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace faults {
namespace {

constexpr std::size_t kLines = 1000000;
constexpr long kMemoryLimitKb = 200 * 1024;
// The whole flight takes about a minute on an idle machine; only a station
// that hangs takes a quarter of an hour.
constexpr int kFlightHangMs = 15 * 60 * 1000;

TEST(Soak, AMillionLinesAtFullSpeedKeepMemoryAndAreAllJournalled) {
  const std::vector<std::string> lines = flight_lines(kLines, 9);
  const std::string bytes = wire_bytes(lines);
  const DownlinkCounts kinds = count_kinds(lines);
  StationDir dir;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  dir.map_com1(pty.slave_path());
  Station station(dir);
  ASSERT_TRUE(station.start(kFlightHangMs, false));
  ASSERT_TRUE(pty.wait_until_opened(kHangMs)) << station.stderr_text();
  ASSERT_EQ(dir.journals().size(), 1u);
  const std::string journal = dir.file(dir.journals()[0]);

  long peak_rss = station.rss_kb();
  JournalFollower follower(journal);
  StreamWriter writer(pty, bytes);
  writer.start();
  const auto start = Clock::now();
  std::size_t records = 0;
  // The memory is sampled until the journal holds every line.
  while (records < kLines && ms_since(start) < kFlightHangMs && station.running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    records = follower.records();
    peak_rss = std::max(peak_rss, station.rss_kb());
  }
  const bool alive = station.running();
  writer.stop_and_join();
  station.kill_now();
  ASSERT_TRUE(alive) << station.stderr_text();
  ASSERT_FALSE(writer.failed());
  std::printf("soak: %zu lines (%ld telemetry, %ld GGA, %ld APRS, %ld other), %zu bytes; VmRSS peak %ld kB\n", kLines,
              kinds.telemetry, kinds.gga, kinds.aprs, kinds.other, bytes.size(), peak_rss);
  ASSERT_EQ(records, kLines);
  EXPECT_LE(peak_rss, kMemoryLimitKb);

  const Journal j = parse_journal(read_file(journal));
  ASSERT_EQ(j.problem, "");
  ASSERT_EQ(j.lines.size(), kLines);
  for (std::size_t i = 0; i < kLines; ++i) ASSERT_EQ(j.lines[i], lines[i]) << "record " << i + 1;
}

}  // namespace
}  // namespace faults
