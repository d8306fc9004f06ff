// The descent law fitted under the parachute: it finds the law a fall
// followed, starts from the set law, and moves from one to the other
// without a jump.
#include <gtest/gtest.h>

#include <cmath>

#include "station/atmosphere.h"
#include "station/descent_law.h"

namespace vorn::station {
namespace {

// Fixes every `step` s of a fall from `top` to `bottom` under `law`
// (integrated by the second), given to `fit`; returns the fixes given.
template <class Each>
int fall(const DescentLaw& law, double top, double bottom, double step, Each&& each) {
  double h = top, t = 0, since = step;
  int n = 0;
  while (h > bottom) {
    h -= law.rate(isa_density(h));
    t += 1;
    if ((since += 1) >= step) {
      since = 0;
      each(t, h);
      ++n;
    }
  }
  return n;
}

// The set law keeps some weight (real falls follow no law exactly): the
// rate near the ground comes within the fit's own doubt of the truth, far
// closer than the set law; with the earlier flights' hours of fall and no
// fading (the calibration) the law itself is found.
TEST(DescentLaw, FitFindsTheLawOfTheFallAtAnyCadence) {
  const DescentLaw truth{4.2, 0.6}, set{5.0, 0.5};
  const double ground = isa_density(1600);
  for (double step : {1.0, 5.0, 30.0}) {
    DescentLawFit fit;
    fall(truth, 28000, 1600, step, [&](double t, double h) { fit.add(t, h); });
    const DescentLawEstimate e = fit.fit(set, 1600);
    EXPECT_TRUE(e.measured);
    const double off = std::fabs(std::log(e.law.rate(ground) / truth.rate(ground)));
    EXPECT_LT(off, 2 * e.relative_sd) << step;
    EXPECT_LT(off, 0.4 * std::fabs(std::log(set.rate(ground) / truth.rate(ground)))) << step;
    EXPECT_LT(e.relative_sd, 0.1) << step;
  }
  DescentLawFit flights = DescentLawFit::Calibration();
  for (int flight = 0; flight < 3; ++flight) {
    DescentLawFit one = DescentLawFit::Calibration();
    fall(truth, 28000, 1600, 1.0, [&](double t, double h) { one.add(t, h); });
    flights.absorb(one);
  }
  const DescentLawEstimate e = flights.fit(set, 1600);
  EXPECT_NEAR(e.law.v0_m_s, 4.2, 0.1);
  EXPECT_NEAR(e.law.exponent, 0.6, 0.02);
}

TEST(DescentLaw, WithoutAFallTheSetLawAndItsDoubt) {
  DescentLawFit fit;
  fit.add(0, 20000);  // one fix: no rate yet
  const DescentLawEstimate e = fit.fit({4.5, 0.55}, 1500);
  EXPECT_FALSE(e.measured);
  EXPECT_EQ(e.law.v0_m_s, 4.5);
  EXPECT_EQ(e.law.exponent, 0.55);
  EXPECT_GT(e.relative_sd, 0.15);
  // A rise or a float gives no rate either.
  fit.add(30, 20050);
  fit.add(60, 20050);
  EXPECT_FALSE(fit.fit({4.5, 0.55}, 1500).measured);
}

// From the first fixes on, the rate near the ground moves by small steps
// from the set one to the measured one.
TEST(DescentLaw, TheRateNearTheGroundMovesWithoutAJump) {
  const DescentLaw truth{3.9, 0.6}, set{5.0, 0.5};
  const double ground_rho = isa_density(1600);
  DescentLawFit fit;
  double last = set.rate(ground_rho), largest = 0;
  fall(truth, 27000, 1600, 1.0, [&](double t, double h) {
    fit.add(t, h);
    const double now = fit.fit(set, 1600).law.rate(ground_rho);
    largest = std::fmax(largest, std::fabs(now - last) / last);
    last = now;
  });
  EXPECT_LT(largest, 0.02);  // at most 2 % from one fix to the next
  EXPECT_LT(std::fabs(last - truth.rate(ground_rho)), 0.25 * std::fabs(set.rate(ground_rho) - truth.rate(ground_rho)));
}

// A parachute that failed: the fall three times as fast as the set law.
// The set law's hold loosens as the fall departs from it, so that within
// five minutes the rate near the ground is the fall's to 15 % (with a prior
// that held fast it would still be 43 % short), by steps of a few per cent a fix.
TEST(DescentLaw, AFallFarFromTheSetLawIsTakenWithinMinutes) {
  const DescentLaw truth{15.0, 0.5}, set{5.0, 0.5};
  const double ground_rho = isa_density(1600);
  DescentLawFit fit;
  double last = set.rate(ground_rho), largest = 0, at_five_minutes = 0;
  fall(truth, 28000, 1600, 1.0, [&](double t, double h) {
    fit.add(t, h);
    const double now = fit.fit(set, 1600).law.rate(ground_rho);
    largest = std::fmax(largest, std::fabs(now - last) / last);
    last = now;
    if (t == 300) at_five_minutes = now;
  });
  ASSERT_GT(at_five_minutes, 0);
  EXPECT_LT(std::fabs(at_five_minutes / truth.rate(ground_rho) - 1), 0.15) << at_five_minutes;
  EXPECT_LT(largest, 0.05);
}

}  // namespace
}  // namespace vorn::station
