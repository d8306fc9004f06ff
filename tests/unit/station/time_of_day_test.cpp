// The one rule of times of day across midnight, at its edges: half a day
// either way, the first day and the days before it, and a chain of fixes
// through midnight and back.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "station/time_of_day.h"

namespace vorn::station {
namespace {

// One placing of a time of day: time_of_day is the clock time read, reference the running time it
// is set near, carried the expected result, all in seconds. The running time goes on past a day's
// end and below zero: 10 near 86390 is carried to 86410.
struct Case {
  const char* name;
  double time_of_day, reference, carried;
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name << " (" << c.time_of_day << " near " << c.reference << ")";
}

class CarryPastMidnight : public ::testing::TestWithParam<Case> {};

TEST_P(CarryPastMidnight, GivesTheTimeWithinHalfADayOfTheReference) {
  const Case& c = GetParam();
  EXPECT_EQ(carry_past_midnight(c.time_of_day, c.reference), c.carried);
  // The offset is the part added to the time of day. Exact equality is fair here because the table
  // holds whole and half seconds, which a double represents without rounding.
  EXPECT_EQ(midnight_offset(c.time_of_day, c.reference), c.carried - c.time_of_day);
}

constexpr double kDay = kSecondsPerDay;

// The limit is inclusive on both sides: a gap of exactly 43200 s leaves the time alone, 43200.5 s
// moves it by a day. Below zero the same rule holds: 86000 near -400 is 86400 s too late, so it
// becomes -400.
INSTANTIATE_TEST_SUITE_P(
    Edges, CarryPastMidnight,
    ::testing::Values(
        Case{"same_time", 3600, 3600, 3600},
        Case{"a_little_later", 3610, 3600, 3610},
        Case{"a_little_earlier_stays_earlier", 3590, 3600, 3590},
        Case{"just_past_midnight_is_the_next_day", 10, 86390, kDay + 10},
        Case{"just_before_midnight_after_it_is_the_day_before", 86390, kDay + 10, 86390},
        Case{"half_a_day_before_exactly_stays", 0, 43200, 0},
        Case{"more_than_half_a_day_before_is_the_next_day", 0, 43200.5, kDay},
        Case{"half_a_day_after_exactly_stays", 43200, 0, 43200},
        Case{"more_than_half_a_day_after_is_the_day_before", 43200.5, 0, 43200.5 - kDay},
        Case{"days_later", 7200, 3 * kDay + 3600, 3 * kDay + 7200},
        Case{"days_later_past_midnight", 60, 3 * kDay + 86000, 4 * kDay + 60},
        Case{"before_the_first_day", 86000, -400, 86000 - kDay},
        Case{"back_from_before_the_first_day", 100, 86000 - kDay, 100}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike Case, both ends are plain times of day, and step is the signed way from one to the other.
struct Step {
  const char* name;
  double from, to, step;
};
void PrintTo(const Step& s, std::ostream* os) { *os << s.name; }

class TimeOfDayStep : public ::testing::TestWithParam<Step> {};

TEST_P(TimeOfDayStep, IsWithinHalfADayEitherWay) {
  EXPECT_EQ(time_of_day_step(GetParam().from, GetParam().to), GetParam().step);
}

// Over midnight the plain difference 10 - 86390 = -86380 gains a day and gives 20. Exactly half a
// day keeps the sign of the plain difference.
INSTANTIATE_TEST_SUITE_P(
    Edges, TimeOfDayStep,
    ::testing::Values(Step{"forward", 100, 130, 30}, Step{"backward", 130, 100, -30},
                      Step{"over_midnight", 86390, 10, 20}, Step{"back_over_midnight", 10, 86390, -20},
                      Step{"half_a_day_forward", 0, 43200, 43200}, Step{"half_a_day_back", 43200, 0, -43200},
                      Step{"more_than_half_a_day_forward_is_back", 0, 50000, 50000 - kDay},
                      Step{"more_than_half_a_day_back_is_forward", 50000, 0, kDay - 50000}));

// Fixes every 10 minutes through two midnights, with a late one from before
// the first midnight after it: each carried from the one before.
TEST(CarryPastMidnight, AChainOfFixesGoesOnThroughMidnightAndALateFixStaysBehind) {
  std::vector<double> carried;
  double last = 85800;  // 23:50
  // Each result becomes the next reference. 300 near 86100 goes to 86700; 86340 is only 360 s
  // behind that and stays; 900 near 86340 goes to 87300, so the late fix doesn't pull the
  // following one back a day.
  for (double t : {86400.0 - 300, 300.0, 86400.0 - 60, 900.0}) carried.push_back(last = carry_past_midnight(t, last));
  EXPECT_EQ(carried, (std::vector<double>{86100, kDay + 300, 86340, kDay + 900}));
  double later = 2 * kDay - 600;
  EXPECT_EQ(carry_past_midnight(600, later), 2 * kDay + 600);
}

}  // namespace
}  // namespace vorn::station
