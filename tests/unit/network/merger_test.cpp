// The merger: each frame any station heard enters the merged stream once,
// whatever the order, the redeliveries, the restarts and the clocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/merger.h"
#include "tests/support/case_print.h"

namespace vorn::network {
namespace {

constexpr std::int64_t W = 30000;

// One line reaching the merger: `station` null for this station's own link.
struct Arrival {
  const char* station;
  const char* session;
  std::uint64_t sequence;
  const char* bytes;
  std::int64_t arrival_ms;
  MergeVerdict expect;
  std::int64_t origin_skew_ms = 0;  // the origin's clock against this one's
};

struct Scenario {
  const char* name;
  std::vector<Arrival> arrivals;
};
void PrintTo(const Scenario& s, std::ostream* os) { vorn::testing::CasePrint(os, s.name); }

constexpr auto New = MergeVerdict::New;
constexpr auto Heard = MergeVerdict::AlreadyHeard;
constexpr auto Dup = MergeVerdict::Duplicate;
constexpr auto Own = MergeVerdict::OwnName;

class MergerOrders : public ::testing::TestWithParam<Scenario> {};

TEST_P(MergerOrders, EachFrameOnce) {
  Merger m("ici", W);
  int k = 0;
  for (const Arrival& a : GetParam().arrivals) {
    MergeVerdict v;
    if (a.station == nullptr) {
      v = m.local(a.bytes, a.arrival_ms);
    } else {
      NetLine l;
      l.station = a.station;
      l.session = a.session;
      l.sequence = a.sequence;
      l.utc_ms = 1797935700000 + a.arrival_ms + a.origin_skew_ms;
      l.journal_time = "10:15:00";
      l.bytes = a.bytes;
      v = m.foreign(l, a.arrival_ms);
    }
    EXPECT_EQ(int(v), int(a.expect)) << "arrival " << k << " (" << (a.station ? a.station : "local") << " "
                                      << a.bytes << " at " << a.arrival_ms << ")";
    ++k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, MergerOrders,
    ::testing::Values(
        Scenario{"local_then_other", {{nullptr, "", 0, "T1", 1000, New}, {"b", "s", 1, "T1", 1400, Heard}}},
        Scenario{"other_then_local", {{"b", "s", 1, "T1", 1000, New}, {nullptr, "", 0, "T1", 1200, Heard}}},
        Scenario{"other_station_and_third",
                 {{"b", "s", 1, "T1", 1000, New}, {"c", "s", 1, "T1", 3000, Heard}, {nullptr, "", 0, "T2", 3100, New}}},
        Scenario{"window_edges",
                 {{nullptr, "", 0, "A", 0, New}, {"b", "s", 1, "A", W, Heard},
                  {nullptr, "", 0, "B", 100000, New}, {"b", "s", 2, "B", 100000 + W + 1, New},
                  {"b", "s", 3, "C", 200000, New}, {nullptr, "", 0, "C", 200000 + W, Heard}}},
        // The payload sends the same bytes twice: here heard twice, there
        // three times; each copy of one stream is a frame of its own.
        Scenario{"own_stream_never_merged",
                 {{nullptr, "", 0, "X", 1000, New}, {nullptr, "", 0, "X", 2000, New},
                  {"b", "s", 1, "X", 1500, Heard}, {"b", "s", 2, "X", 2500, Heard}, {"b", "s", 3, "X", 3500, New},
                  {"c", "s", 1, "X", 3600, Heard}, {"c", "s", 2, "X", 3700, Heard}, {"c", "s", 3, "X", 3800, Heard},
                  {"c", "s", 4, "X", 3900, New}}},
        Scenario{"redelivery_at_qos1",
                 {{"b", "s", 1, "T1", 1000, New}, {"b", "s", 1, "T1", 1100, Dup}, {"b", "s", 2, "T2", 1200, New},
                  {"b", "s", 1, "T1", 600000, Dup}, {"b", "s", 2, "T2", 600001, Dup}}},
        // A redelivered line is a duplicate even when this station never
        // heard it and its frame has long been forgotten.
        Scenario{"redelivery_after_window", {{"b", "s", 7, "T7", 1000, New}, {"b", "s", 7, "T7", 900000, Dup}}},
        Scenario{"out_of_order",
                 {{"b", "s", 3, "T3", 1000, New}, {"b", "s", 1, "T1", 1100, New}, {"b", "s", 2, "T2", 1200, New},
                  {"b", "s", 2, "T2", 1300, Dup}, {"b", "s", 4, "T4", 1400, New}, {"b", "s", 3, "T3", 1500, Dup}}},
        // A queue drained after an outage: old lines arrive late, in a burst.
        Scenario{"queue_drained_late",
                 {{nullptr, "", 0, "L1", 1000, New}, {nullptr, "", 0, "L2", 2000, New},
                  {"b", "s", 1, "L1", 40000, New}, {"b", "s", 2, "B2", 40001, New}, {"b", "s", 3, "L2", 40002, New}}},
        Scenario{"restart_with_same_name",
                 {{"b", "s1", 1, "T1", 1000, New}, {"b", "s1", 2, "T2", 2000, New}, {"b", "s2", 1, "T3", 3000, New},
                  {"b", "s2", 1, "T3", 3100, Dup}, {"b", "s1", 2, "T2", 3200, Dup},
                  // the old session's line sent again under the new one
                  {"b", "s2", 2, "T2", 3300, Heard}, {"b", "s2", 3, "T4", 3400, New}}},
        Scenario{"clock_skew_of_seconds",
                 {{nullptr, "", 0, "T1", 1000, New}, {"b", "s", 1, "T1", 1300, Heard, -8000},
                  {"c", "s", 1, "T1", 1900, Heard, +12000}, {"c", "s", 2, "T2", 2000, New, +12000},
                  {nullptr, "", 0, "T2", 2200, Heard}}},
        Scenario{"claims_this_station",
                 {{"ici", "s", 1, "T1", 1000, Own}, {nullptr, "", 0, "T1", 1100, New}, {"ici", "s", 2, "T2", 1200, Own}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Merger, SharesOfTheStations) {
  Merger m("ici", W);
  auto from = [&](const char* station, std::uint64_t seq, const char* bytes, std::int64_t t) {
    NetLine l;
    l.station = station;
    l.session = "s";
    l.sequence = seq;
    l.journal_time = "10:15:00";
    l.bytes = bytes;
    return m.foreign(l, t);
  };
  // Here: F1 F2; b: F2 F3 (and F3 again, redelivered); c: F3 F4.
  m.local("F1", 1000);
  m.local("F2", 2000);
  from("b", 1, "F2", 2100);
  from("b", 2, "F3", 3100);
  from("b", 2, "F3", 9000);
  from("c", 1, "F3", 3200);
  from("c", 2, "F4", 4200);
  EXPECT_EQ(m.frames_total(), 4);
  EXPECT_EQ(m.duplicates(), 1);
  const std::vector<StationShare> s = m.shares();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].station, "ici");
  EXPECT_EQ(s[1].station, "b");
  EXPECT_EQ(s[2].station, "c");
  EXPECT_EQ(s[0].frames, 2);
  EXPECT_EQ(s[0].only_it, 1);
  EXPECT_EQ(s[1].frames, 2);
  EXPECT_EQ(s[1].only_it, 0);
  EXPECT_EQ(s[2].frames, 2);
  EXPECT_EQ(s[2].only_it, 1);
  EXPECT_EQ(s[0].last_heard_ms, 2000);
  EXPECT_EQ(s[1].last_heard_ms, 3100);  // the redelivery is no sign of life
  EXPECT_EQ(s[2].last_heard_ms, 4200);
}

TEST(Merger, ForgetsFramesOlderThanTheWindow) {
  Merger m("ici", W);
  NetLine l;
  l.station = "b";
  l.session = "s";
  l.journal_time = "10:15:00";
  std::size_t most = 0;
  // Ten minutes at 1000 lines a second, half heard here, half there.
  for (std::int64_t i = 0; i < 600000; ++i) {
    const std::string bytes = "line " + std::to_string(i);
    if (i % 2 == 0) {
      ASSERT_EQ(m.local(bytes, i), MergeVerdict::New);
    } else {
      l.sequence = std::uint64_t(i / 2 + 1);
      l.bytes = bytes;
      ASSERT_EQ(m.foreign(l, i), MergeVerdict::New);
    }
    most = std::max(most, m.frames_kept());
  }
  EXPECT_LE(most, std::size_t(W + 2));
  EXPECT_GE(most, std::size_t(W));
}

}  // namespace
}  // namespace vorn::network
