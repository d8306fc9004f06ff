// The merged stream: each new line to its journal at once and to its core
// in arrival order; during a replay the merged lines wait, bounded and
// counted, and are decoded after it. Its settings, value by value.
#include "network/merged_stream.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/case_print.h"

namespace vorn::network {
namespace {

// Drives a MergedStream named "ici" with a 30000 ms window and compares its two outputs, the
// journal callback and the lines the core's consumer receives. Outside a replay a new line reaches
// both. Between replay_started and replay_ended the journal still gets it at once, while the
// core's copy waits in a bounded queue. A second, table-driven part feeds merge_settings from a
// map and checks the station, the window and whether an error is told.
struct Lines : station::Consumer {
  std::vector<std::string> seen;  // "time line" of each line the merged core took
  void on_line(const station::LineRecord& r) override {
    seen.push_back(std::string(r.journal_time) + " " + std::string(r.line));
  }
};

NetLine from(const char* station, std::uint64_t sequence, const char* bytes, const char* time) {
  NetLine l;
  l.station = station;
  l.session = "s1";
  l.sequence = sequence;
  // Sequence 2 gives 2000 ms, a clock apart from the arrival time handed to remote_line.
  l.utc_ms = 1000 * std::int64_t(sequence);
  l.journal_time = time;
  l.bytes = bytes;
  return l;
}

struct Fixture {
  MergedStream stream{"ici", 30000};
  Lines core_lines;
  std::vector<std::string> journal;
  Fixture() {
    stream.core.subscribe(core_lines);
    // The callback captures this, so a Fixture must stay where it was built: a copy's stream would
    // still write to the first one's journal.
    stream.on_merged = [this](std::string_view time, std::string_view line) {
      journal.push_back(std::string(time) + " " + std::string(line));
    };
  }
};

TEST(MergedStream, EachNewLineGoesToTheJournalAndTheCoreOnce) {
  Fixture f;
  f.stream.local_line("A", "10:00:00", 1000);
  // The same bytes come 100 ms after the local copy, well inside the window, so this line adds
  // nothing to either output. Three lines go in and merged_lines ends at 2.
  EXPECT_EQ(f.stream.remote_line(from("voiture", 1, "A", "10:00:00"), 1100), MergeVerdict::AlreadyHeard);
  EXPECT_EQ(f.stream.remote_line(from("voiture", 2, "B", "10:00:01"), 1200), MergeVerdict::New);
  const std::vector<std::string> both{"10:00:00 A", "10:00:01 B"};
  EXPECT_EQ(f.journal, both);
  EXPECT_EQ(f.core_lines.seen, both);
  EXPECT_EQ(f.stream.merged_lines(), 2);
}

TEST(MergedStream, LinesMergedDuringAReplayAreJournalledAtOnceAndDecodedAfterItInOrder) {
  Fixture f;
  f.stream.replay_started();
  f.stream.line_replayed("R");
  f.stream.local_line("A", "10:00:00", 1000);
  f.stream.remote_line(from("voiture", 1, "B", "10:00:01"), 1100);
  EXPECT_EQ(f.journal, (std::vector<std::string>{"10:00:00 A", "10:00:01 B"}));
  ASSERT_EQ(f.core_lines.seen.size(), 1u) << "only the replayed line so far";
  EXPECT_EQ(f.stream.waiting().size(), 2u);
  f.stream.replay_ended();
  // The replayed line carries no time, so Lines writes an empty time and a space before "R". It
  // comes first and is absent from the journal.
  EXPECT_EQ(f.core_lines.seen, (std::vector<std::string>{" R", "10:00:00 A", "10:00:01 B"}));
  EXPECT_TRUE(f.stream.waiting().empty());
  EXPECT_EQ(f.stream.waiting().dropped(), 0);
}

TEST(MergedStream, PastTheQueuesBoundTheOldestGiveWayCountedAndStillJournalled) {
  Fixture f;
  f.stream.replay_started();
  // Three lines past the bound push out L0, L1 and L2, which leaves L3 at the front.
  const std::size_t n = station::ReplayQueue::kMaxLines + 3;
  for (std::size_t i = 0; i < n; ++i)
    f.stream.local_line("L" + std::to_string(i), "10:00:00", std::int64_t(i));
  EXPECT_EQ(f.journal.size(), n);
  EXPECT_EQ(f.stream.waiting().dropped(), 3);
  f.stream.replay_ended();
  ASSERT_EQ(f.core_lines.seen.size(), station::ReplayQueue::kMaxLines);
  EXPECT_EQ(f.core_lines.seen.front(), "10:00:00 L3") << "the newest kept";
  EXPECT_EQ(f.stream.waiting().dropped(), 3) << "told after the replay's end";
  // The dropped count outlives replay_ended so that it can still be told; the next replay_started
  // sets it back to zero.
  f.stream.replay_started();
  EXPECT_EQ(f.stream.waiting().dropped(), 0);
}

struct SettingsCase {
  const char* name;
  std::map<std::string, std::string> keys;
  std::string station;
  std::int64_t window_ms;
  // Says only whether a reason is told. The station and the window are checked in the error cases
  // too.
  bool error;
};
void PrintTo(const SettingsCase& c, std::ostream* os) { vorn::testing::CasePrint(os, c.name); }

class MergeSettingsCases : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(MergeSettingsCases, EachValueTakenOrTold) {
  const SettingsCase& c = GetParam();
  const MergeSettings s = merge_settings([&](std::string_view key) -> std::optional<std::string> {
    const auto it = c.keys.find(std::string(key));
    if (it == c.keys.end()) return std::nullopt;
    return it->second;
  });
  EXPECT_EQ(s.station, c.station);
  EXPECT_EQ(s.window_ms, c.window_ms);
  EXPECT_EQ(!s.error.empty(), c.error) << s.error;
}

// merge_window is read in seconds: "12" gives 12000 ms. A refused window such as "3601" leaves
// 30000 and keeps the station "ici", while a refused name leaves the station empty.
INSTANTIATE_TEST_SUITE_P(
    Values, MergeSettingsCases,
    ::testing::Values(SettingsCase{"nothing: no merged stream", {}, "", 30000, false},
                      SettingsCase{"a station and a window", {{"station", "ici"}, {"merge_window", "12"}}, "ici", 12000,
                                   false},
                      SettingsCase{"a bad name", {{"station", "ici/la"}}, "", 30000, true},
                      SettingsCase{"a window not a number", {{"station", "ici"}, {"merge_window", "12s"}}, "ici",
                                   30000, true},
                      SettingsCase{"a window past an hour", {{"station", "ici"}, {"merge_window", "3601"}}, "ici",
                                   30000, true},
                      SettingsCase{"a window of one second", {{"station", "ici"}, {"merge_window", "1"}}, "ici", 1000,
                                   false}));

}  // namespace
}  // namespace vorn::network
