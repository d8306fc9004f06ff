// The pace of the window's predictions on a clock the test owns: the first
// fix is predicted at once, a fix inside the interval waits for its end, and
// a flood of fixes costs one prediction an interval.
#include "station/prediction_pace.h"

#include <gtest/gtest.h>

namespace vorn::station {
namespace {

using std::chrono::milliseconds;
using Clock = PredictionPace::Clock;

TEST(PredictionPace, TheFirstFixAtOnceThenAtMostOneAnInterval) {
  PredictionPace pace(milliseconds(100));
  const Clock::time_point t0{};  // the epoch itself: a clock that starts at zero has no prediction yet
  EXPECT_EQ(pace.wait(t0), milliseconds(0));
  pace.made(t0);
  struct Case {
    int at_ms, wait_ms;
  };
  for (const Case c : {Case{0, 101}, Case{30, 71}, Case{99, 2}, Case{100, 0}, Case{250, 0}}) {
    SCOPED_TRACE(c.at_ms);
    EXPECT_EQ(pace.wait(t0 + milliseconds(c.at_ms)), milliseconds(c.wait_ms));
  }
}

TEST(PredictionPace, AFloodOfFixesCostsOnePredictionAnInterval) {
  // A fix every 5 ms for two seconds, each predicted once its wait is over
  // (as the window's timer does): one prediction every 101 ms.
  PredictionPace pace(milliseconds(100));
  Clock::time_point now{}, due{};
  bool waiting = false;
  int made = 0;
  for (int step = 0; step < 400; ++step, now += milliseconds(5)) {
    if (waiting && now >= due) {
      pace.made(now);
      ++made;
      waiting = false;
    }
    if (!waiting) {
      due = now + pace.wait(now);
      waiting = true;
    }
  }
  EXPECT_GE(made, 18);
  EXPECT_LE(made, 21);
}

}  // namespace
}  // namespace vorn::station
