// How current the last position is, from the two sources of positions: a
// table of their states to what the map shows.
#include "station/position_age.h"

#include <gtest/gtest.h>

namespace vorn::station {
namespace {

struct Source {
  AgeState state = AgeState::Waiting;
  std::optional<double> age;
};

struct Case {
  const char* name;
  Source gga, aprs, telemetry;
  PositionAge expected;
  std::optional<double> youngest;
};

class PositionAgeTest : public ::testing::TestWithParam<Case> {};

TEST_P(PositionAgeTest, TheSourcesOfPositionsDecide) {
  const Case& c = GetParam();
  DataAgeSnapshot s;
  auto set = [&](AgeSource k, const Source& v) {
    s.sources[static_cast<int>(k)].state = v.state;
    s.sources[static_cast<int>(k)].age_s = v.age;
  };
  set(AgeSource::Gga, c.gga);
  set(AgeSource::Aprs, c.aprs);
  set(AgeSource::Telemetry, c.telemetry);
  const PositionAgeState got = position_age(s);
  EXPECT_EQ(got.age, c.expected);
  EXPECT_EQ(got.youngest_s, c.youngest);
}

constexpr auto W = AgeState::Waiting, K = AgeState::Ok, S = AgeState::Stale, L = AgeState::Lost;

INSTANTIATE_TEST_SUITE_P(
    States, PositionAgeTest,
    ::testing::Values(Case{"NothingYet", {W, {}}, {W, {}}, {}, PositionAge::Current, {}},
                      Case{"GpsCurrent", {K, 1}, {W, {}}, {}, PositionAge::Current, {}},
                      Case{"GpsLostAprsStillComing", {L, 90}, {K, 3}, {}, PositionAge::Current, {}},
                      Case{"GpsOld", {S, 12}, {W, {}}, {}, PositionAge::Old, 12},
                      Case{"OneOldOneLostIsOldAtTheYoungerAge", {L, 400}, {S, 40}, {}, PositionAge::Old, 40},
                      Case{"BothLost", {L, 400}, {L, 360}, {}, PositionAge::Lost, 360},
                      // Telemetry carries no position: its loss changes nothing, its health saves nothing.
                      Case{"TelemetryDoesNotCount", {L, 100}, {W, {}}, {K, 1}, PositionAge::Lost, 100}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vorn::station
