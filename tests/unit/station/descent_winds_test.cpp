// The change of wind measured on the way down: its mean over the last
// minutes, ramped in, carried below the payload; and the predictor that uses
// it on a flight whose winds all changed between the ascent and the descent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "station/descent_winds.h"
#include "station/landing_predictor.h"
#include "tests/support/synthetic_flight.h"
#include "text/ansi.h"

namespace vorn::station {
namespace {

// One sample a second, each drifting `moved` m/s where the ascent measured `ascent`.
void feed(DescentWindCorrection& c, double from_t, double to_t, WindVector moved, WindVector ascent) {
  for (double t = from_t + 1; t <= to_t; t += 1) c.add(t, {moved.east, moved.north}, 1.0, ascent);
}

TEST(DescentWindCorrection, TheMeanDifferenceOfTheLastMinutesRampedIn) {
  DescentWindCorrection c;
  EXPECT_FALSE(c.active());
  EXPECT_EQ(c.difference().east, 0.0);
  // Half the ramp: half the difference.
  feed(c, 0, DescentWindCorrection::kRampSeconds / 2, {12, 1}, {10, 3});
  EXPECT_TRUE(c.active());
  EXPECT_NEAR(c.difference().east, 1.0, 1e-9);
  EXPECT_NEAR(c.difference().north, -1.0, 1e-9);
  feed(c, DescentWindCorrection::kRampSeconds / 2, 200, {12, 1}, {10, 3});
  EXPECT_NEAR(c.difference().east, 2.0, 1e-9);
  EXPECT_NEAR(c.difference().north, -2.0, 1e-9);
  // Once the window has passed, only the new difference counts.
  feed(c, 200, 200 + DescentWindCorrection::kWindowSeconds + 5, {10, 3}, {10, 3});
  EXPECT_NEAR(c.difference().east, 0.0, 1e-9);
  EXPECT_NEAR(c.difference().north, 0.0, 1e-9);
  // A pair without time is no sample.
  c.add(1000, {500, 500}, 0.0, {});
  EXPECT_NEAR(c.difference().east, 0.0, 1e-9);
}

TEST(DescentWindCorrection, CarriedBelowThePayloadFadingWithDepth) {
  EXPECT_EQ(DescentWindCorrection::carried(0, 3000), 1.0);
  EXPECT_NEAR(DescentWindCorrection::carried(3000, 3000), std::exp(-1.0), 1e-12);
  EXPECT_EQ(DescentWindCorrection::carried(-50, 3000), 1.0);  // above the payload: as at it
  EXPECT_EQ(DescentWindCorrection::carried(500, 0), 0.0);     // no fade set: nothing carried
}

constexpr double kUtc0 = 10 * 3600.0;

// A flight whose wind everywhere turned `change` m/s north between the
// ascent and the descent: the ascent of one flight, the descent of the same
// flight under the changed wind, moved to start where the first burst.
struct ChangedWinds {
  std::vector<test::TruthSample> fixes;
  double landing_latitude = 0, landing_longitude = 0;
};

ChangedWinds changed_winds(double change) {
  const test::SyntheticFlight before = test::make_flight();
  test::SyntheticFlightParams p;
  p.wind = [change](double h) {
    test::FlightWind w = test::reference_wind(h);
    w.north += change;
    return w;
  };
  const test::SyntheticFlight after = test::make_flight(p);
  const auto at_burst = [](const test::SyntheticFlight& f) { return f.samples[static_cast<std::size_t>(f.burst_t)]; };
  const WindVector shift = displacement_m(at_burst(after).latitude, at_burst(after).longitude,
                                          at_burst(before).latitude, at_burst(before).longitude);
  ChangedWinds out;
  for (const test::TruthSample& s : before.samples)
    if (!s.descending) out.fixes.push_back(s);
  for (test::TruthSample s : after.samples)
    if (s.descending) {
      move_position(s.latitude, s.longitude, shift.east, shift.north);
      out.fixes.push_back(s);
    }
  out.landing_latitude = after.landing_latitude;
  out.landing_longitude = after.landing_longitude;
  move_position(out.landing_latitude, out.landing_longitude, shift.east, shift.north);
  return out;
}

// The error of the descent prediction made at the first fix below `height`.
struct AtHeight {
  double error_m = -1;
  LandingPrediction prediction;
};

AtHeight predict_at(const ChangedWinds& f, double height, double fade) {
  PredictionSettings s;
  s.descent_wind_fade_m = fade;
  LandingPredictor predictor(s);
  predictor.set_predict_each_fix(false);
  bool down = false;
  for (const test::TruthSample& x : f.fixes) {
    predictor.fix({kUtc0 + x.t, x.latitude, x.longitude, x.altitude, {}});
    down = down || x.descending;
    if (down && x.altitude <= height) {
      const LandingOutlook& o = predictor.predict();
      if (!o.descent) return {};
      return {test::distance_m(o.descent->landing_latitude, o.descent->landing_longitude, f.landing_latitude,
                               f.landing_longitude),
              *o.descent};
    }
  }
  return {};
}

// The wind changed by 3 m/s everywhere: 3 m/s over the half hour from 8 km
// is over 5 km. Carried down without fading, the change measured at 8 km
// puts the landing back within a few hundred metres; with the ascent's winds
// alone the prediction is as far off as the change says, and says so.
TEST(LandingPredictor, TheDescentsChangeOfWindCorrectsTheAscentsBelowThePayload) {
  const ChangedWinds f = changed_winds(3.0);
  const AtHeight plain = predict_at(f, 8000, 0.0);
  const AtHeight corrected = predict_at(f, 8000, 1e6);
  ASSERT_GE(plain.error_m, 0);
  ASSERT_GE(corrected.error_m, 0);
  std::printf("at 8 km: ascent's winds %.0f m off, corrected %.0f m off\n", plain.error_m, corrected.error_m);
  EXPECT_GT(plain.error_m, 3000.0);
  EXPECT_LT(corrected.error_m, 300.0);
  EXPECT_FALSE(plain.prediction.winds_corrected);
  EXPECT_TRUE(corrected.prediction.winds_corrected);
  // The change told: about none east (the bands' means), 3 m/s north.
  EXPECT_EQ(corrected.prediction.winds_text.rfind(vcl::ansi(u8"vents: montée corrigés par la descente ("), 0), 0u)
      << corrected.prediction.winds_text;
  EXPECT_EQ(plain.prediction.winds_text.rfind(vcl::ansi(u8"vents: montée (écart mesuré à la descente "), 0), 0u)
      << plain.prediction.winds_text;
  for (const std::string& text : {plain.prediction.winds_text, corrected.prediction.winds_text})
    EXPECT_NE(text.find(" m/s E, +3.0 m/s N)"), std::string::npos) << text;
  EXPECT_NE(std::find(corrected.prediction.limits.begin(), corrected.prediction.limits.end(),
                      vcl::ansi(u8"vents mesurés à la montée, corrigés par la descente")),
            corrected.prediction.limits.end());
  // Where the wind did not change, the correction is none.
  const ChangedWinds same = changed_winds(0.0);
  EXPECT_LT(predict_at(same, 8000, 1e6).error_m, 50.0);
}

}  // namespace
}  // namespace vorn::station
