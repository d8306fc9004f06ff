// The queue of lines received during a replay: order kept, bounds by lines
// and by bytes, the oldest giving way and counted until the next replay.
#include "station/replay_queue.h"

#include <gtest/gtest.h>

#include <cctype>

#include <string>
#include <vector>

namespace vorn::station {
namespace {

// Keeps only the texts, so a whole queue compares with a plain list in one check; times and
// numbers are lost here.
std::vector<std::string> lines_of(const std::deque<WaitingLine>& q) {
  std::vector<std::string> out;
  for (const WaitingLine& l : q) out.push_back(l.line);
  return out;
}

TEST(ReplayQueue, LinesComeOutInArrivalOrderWithTheirTimeAndNumber) {
  ReplayQueue q;
  q.push("10:00:01", "a", 7);
  q.push("10:00:02", "bb", 8);
  EXPECT_EQ(q.size(), 2u);
  // Only the text counts towards the bytes: 1 for "a" and 2 for "bb", nothing for the time stamps.
  EXPECT_EQ(q.bytes(), 3u);
  const std::deque<WaitingLine> out = q.take();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].time, "10:00:01");
  EXPECT_EQ(out[0].number, 7);
  EXPECT_EQ(out[1].line, "bb");
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(q.bytes(), 0u);
  EXPECT_EQ(q.dropped(), 0);
}

struct BoundCase {
  const char* name;
  std::size_t max_lines, max_bytes;
  std::vector<std::string> pushed;
  std::vector<std::string> kept;
  long long dropped;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BoundCase.
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class ReplayQueueBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(ReplayQueueBounds, TheOldestGiveWayAndAreCounted) {
  const BoundCase& c = GetParam();
  ReplayQueue q(c.max_lines, c.max_bytes);
  for (const std::string& l : c.pushed) q.push("t", l);
  // The count and the bytes are read before take(), which empties the queue and brings its bytes
  // back to 0.
  EXPECT_EQ(q.dropped(), c.dropped);
  std::size_t bytes = 0;
  for (const std::string& l : c.kept) bytes += l.size();
  EXPECT_EQ(q.bytes(), bytes);
  EXPECT_EQ(lines_of(q.take()), c.kept);
}

// With a bound of 5 bytes, "aaa" and "bb" fit exactly; "c" makes 6, so "aaa" goes and 3 remain.
// The newest line stays even when it alone passes the bound, as 6 bytes do against 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayQueueBounds,
    ::testing::Values(BoundCase{"under both bounds", 3, 100, {"a", "b", "c"}, {"a", "b", "c"}, 0},
                      BoundCase{"past the line bound", 2, 100, {"a", "b", "c", "d"}, {"c", "d"}, 2},
                      BoundCase{"past the byte bound", 10, 5, {"aaa", "bb", "c"}, {"bb", "c"}, 1},
                      BoundCase{"exactly the byte bound", 10, 5, {"aaa", "bb"}, {"aaa", "bb"}, 0},
                      BoundCase{"a line longer than the byte bound waits alone", 10, 4, {"a", "b", "xxxxxx"},
                                {"xxxxxx"}, 2},
                      BoundCase{"empty lines count against the line bound", 2, 0, {"", "", ""}, {"", ""}, 1}),
    [](const auto& info) {
      // GoogleTest wants names of letters, digits and underscores, and the names must still differ
      // once their blanks are replaced.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(ReplayQueue, TheCountOfLinesGivenWayLastsUntilTheNextReplay) {
  ReplayQueue q(1, 100);
  q.push("t", "a");
  q.push("t", "b");
  // Taking the lines leaves the count alone; only replay_started() brings it back to 0.
  q.take();
  EXPECT_EQ(q.dropped(), 1) << "the end of the replay still tells it";
  q.replay_started();
  EXPECT_EQ(q.dropped(), 0);
  q.push("t", "c");
  EXPECT_EQ(lines_of(q.take()), std::vector<std::string>{"c"});
}

}  // namespace
}  // namespace vorn::station
