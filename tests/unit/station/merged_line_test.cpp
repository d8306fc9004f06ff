// Lines of the merged stream of a receiving network: a fix older than one
// already taken (another station's queue drained late) reaches the track
// consumers, marked late, with no vertical speed, and the next fix's vertical
// speed comes from the later fix, not from the late one.
#include "station/station_core.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/exact_eq.h"
#include "tests/unit/station/nmea_lines.h"

namespace vorn::station {
namespace {

struct Fixes : Consumer {
  struct Seen {
    double time, altitude, vitesse;
    bool late;
    int valides;
  };
  std::vector<Seen> seen;
  void on_gga(const GgaRecord& r) override {
    if (r.end == GgaEnd::Complete)
      seen.push_back({r.time, r.altitude, r.vitesse_verticale, r.late, r.fix.nb_trames_GPGGA_valides});
  }
};

TEST(MergedLines, ALateFixCountsForTheTrackButNotForTheVerticalSpeed) {
  StationCore core;
  Fixes fixes;
  core.subscribe(fixes);
  core.connection_opened();
  using vorn::testing::gga_line;
  core.line_merged(gga_line("100000.00", 45.5, 5.1, "1000.0"), "10:00:00");
  core.line_merged(gga_line("100010.00", 45.5, 5.1, "1100.0"), "10:00:10");
  core.line_merged(gga_line("100005.00", 45.5, 5.1, "1050.0"), "10:00:05");  // late
  core.line_merged(gga_line("100010.00", 45.5, 5.1, "1100.0"), "10:00:10");  // same time again: late
  core.line_merged(gga_line("100020.00", 45.5, 5.1, "1300.0"), "10:00:20");
  ASSERT_EQ(fixes.seen.size(), 5u);
  EXPECT_FALSE(fixes.seen[1].late);
  EXPECT_EXACT_EQ(fixes.seen[1].vitesse, 10.0);
  EXPECT_TRUE(fixes.seen[2].late);
  EXPECT_EXACT_EQ(fixes.seen[2].vitesse, 0.0);
  EXPECT_EXACT_EQ(fixes.seen[2].altitude, 1050.0);
  EXPECT_EQ(fixes.seen[2].valides, 3);  // it is a valid fix of the track all the same
  EXPECT_TRUE(fixes.seen[3].late);
  EXPECT_FALSE(fixes.seen[4].late);
  EXPECT_EXACT_EQ(fixes.seen[4].vitesse, 20.0);  // (1300 - 1100) / 10, not from the late fix

  // Midnight is no lateness, and a new connection starts afresh.
  core.line_merged(gga_line("235959.00", 45.5, 5.1, "1300.0"), "23:59:59");
  core.line_merged(gga_line("000009.00", 45.5, 5.1, "1400.0"), "00:00:09");
  EXPECT_FALSE(fixes.seen[6].late);
  core.connection_opened();
  core.line_merged(gga_line("090000.00", 45.5, 5.1, "100.0"), "09:00:00");
  EXPECT_FALSE(fixes.seen.back().late);
}

TEST(MergedLines, LinkLinesAreNeverLate) {
  StationCore core;
  Fixes fixes;
  core.subscribe(fixes);
  core.connection_opened();
  std::string a = vorn::testing::gga_line("100010.00", 45.5, 5.1, "1100.0");
  std::string b = vorn::testing::gga_line("100000.00", 45.5, 5.1, "1000.0");
  core.line_received(a, "10:00:10");
  core.line_received(b, "10:00:11");
  ASSERT_EQ(fixes.seen.size(), 2u);
  EXPECT_FALSE(fixes.seen[1].late);
  EXPECT_EXACT_EQ(fixes.seen[1].vitesse, 10.0);  // the link's own rule, unchanged: -100 m over -10 s
}

}  // namespace
}  // namespace vorn::station
