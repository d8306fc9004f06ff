// The landing predictor on vorn-sim's flights that do not follow its own
// law: a parachute slower than set, one that falls faster high up as real
// ones do, one that opens late or never, and a layer of wind that rose
// between the ascent and the descent. The simulator's fixes are fed to the
// predictor as the station reads them; its descent predictions are compared
// with where the flight really landed (vorn-sim's --truth).
#include <gtest/gtest.h>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gps/gga.h"
#include "station/descent_law.h"
#include "station/landing_predictor.h"
#include "station/wind_profile.h"
#include "tests/e2e/sim/sim_helpers.h"

namespace {

using namespace simtest;
using vorn::station::LandingPredictor;
using vorn::station::PredictionSettings;

struct Predicted {
  double utc = 0, alt = 0, error_m = 0, time_error_s = 0;
  double lat = 0, lon = 0;
  bool winds_corrected = false;
};

struct Flown {
  std::vector<Predicted> descent;  // one a fix, from the first descent prediction on
  double burst_utc = 0, landing_utc = 0, ground = 0;
  double max_jump_m = 0;           // between successive predictions from 60 s after the burst on
  std::string descent_text;        // of the last prediction
  vorn::station::DescentLaw calibrated;  // the law vorn-decode --calibrate would take from this flight
  // The first prediction at or below `height` m above the ground.
  const Predicted* at(double height) const {
    for (const Predicted& p : descent)
      if (p.alt - ground <= height) return &p;
    return nullptr;
  }
};

double distance_m(double lat0, double lon0, double lat1, double lon1) {
  const vorn::station::WindVector d = vorn::station::displacement_m(lat0, lon0, lat1, lon1);
  return std::hypot(d.east, d.north);
}

// A whole flight of vorn-sim with `args` (seed 3 unless they say), its fixes
// through a predictor with `settings`, predicting at each fix of the descent.
Flown fly(QStringList args, const PredictionSettings& settings = {}) {
  Flown f;
  QTemporaryDir dir;
  const QString truth_file = dir.filePath(QStringLiteral("truth.json"));
  if (!args.contains(QStringLiteral("--seed"))) args << QStringLiteral("--seed") << QStringLiteral("3");
  args << QStringLiteral("--speed") << QStringLiteral("0") << QStringLiteral("--utc") << QStringLiteral("100000")
       << QStringLiteral("--pad") << QStringLiteral("60") << QStringLiteral("--after-landing") << QStringLiteral("10")
       << QStringLiteral("--truth") << truth_file << QStringLiteral("--quiet");
  const SimRun run = run_sim_to_file(args);
  EXPECT_EQ(run.exit_code, 0) << run.err.constData();
  QFile tf(truth_file);
  if (!tf.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "no truth from vorn-sim";
    return f;
  }
  const QJsonObject truth = QJsonDocument::fromJson(tf.readAll()).object();
  const double land_lat = truth[QStringLiteral("landing_latitude")].toDouble();
  const double land_lon = truth[QStringLiteral("landing_longitude")].toDouble();
  f.landing_utc = truth[QStringLiteral("landing_utc")].toDouble();
  f.burst_utc = truth[QStringLiteral("burst_utc")].toDouble();

  LandingPredictor predictor(settings);
  predictor.set_predict_each_fix(false);
  vorn::station::DescentLawFit calibration = vorn::station::DescentLawFit::Calibration();
  for (const std::string& line : station_lines(run.out)) {
    const Decoded d = decode_line(line);
    if (!d.gga) continue;
    const std::optional<double> alt = gps::altitude_metres(d.gga->altitude);
    if (!alt) continue;
    const double utc = gps::gga_time(*d.gga);
    if (!predictor.fix({utc, gps::signed_latitude(*d.gga), gps::signed_longitude(*d.gga), *alt, {}})) continue;
    if (predictor.phase() != vorn::station::FlightPhase::Descent) continue;
    if (utc >= f.burst_utc + 60.0) calibration.add(utc, *alt);
    const vorn::station::LandingOutlook& o = predictor.predict();
    if (!o.descent) continue;
    const auto& p = *o.descent;
    f.descent.push_back({utc, *alt, distance_m(p.landing_latitude, p.landing_longitude, land_lat, land_lon),
                         utc + p.time_to_landing_s - f.landing_utc, p.landing_latitude, p.landing_longitude,
                         p.winds_corrected});
    f.descent_text = p.descent_text;
  }
  f.ground = predictor.ground_altitude().value_or(0.0);
  f.calibrated = calibration.fit({settings.descent_rate_m_s, settings.descent_exponent}, 0.0).law;
  for (std::size_t i = 1; i < f.descent.size(); ++i)
    if (f.descent[i - 1].utc >= f.burst_utc + 60.0)
      f.max_jump_m = std::max(f.max_jump_m, distance_m(f.descent[i - 1].lat, f.descent[i - 1].lon,
                                                       f.descent[i].lat, f.descent[i].lon));
  return f;
}

void print(const std::string& name, const Flown& f) {
  std::printf("%-28s jump %4.0f m", name.c_str(), f.max_jump_m);
  for (const double km : {25.0, 15.0, 10.0, 5.0, 2.0})
    if (const Predicted* p = f.at(km * 1000)) std::printf("  %2.0f km %5.0f m %+4.0f s", km, p->error_m, p->time_error_s);
  std::printf("\n");
}

// From a minute after the burst to the ground no prediction moves more than
// 300 m from the one before, whatever law the parachute follows: the fit
// starts from the set law and moves to the measured as the fall accumulates.
TEST(SimPredictionLimits, NoJumpFromAMinuteAfterTheBurstToTheGround) {
  struct Case {
    const char* name;
    QStringList args;
  };
  const std::vector<Case> cases{
      {"the set law", {}},
      {"slower than set (4.2 m/s)", {QStringLiteral("--descent"), QStringLiteral("4.2")}},
      {"faster high up (3.8-5.2)", {QStringLiteral("--descent"), QStringLiteral("3.8"), QStringLiteral("--descent-high"),
                                    QStringLiteral("5.2")}},
      {"chute opens 60 s late", {QStringLiteral("--chute-delay"), QStringLiteral("60")}},
      {"a shear that rose, gusts", {QStringLiteral("--shear"), QStringLiteral("8"), QStringLiteral("--gusts"),
                                    QStringLiteral("--seed"), QStringLiteral("5")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Flown f = fly(c.args);
    print(c.name, f);
    ASSERT_GT(f.descent.size(), 500u);
    EXPECT_LE(f.max_jump_m, 300.0);
    // And it ends near the truth.
    ASSERT_NE(f.at(500), nullptr);
    EXPECT_LE(f.at(500)->error_m, 500.0);
  }
}

// A parachute that falls faster high up than the square-root law (5.2 m/s
// at sea level above 20 km, 3.8 below 8 km, as real ones): with the set law
// the fit of the upper fall carries its rate down, and the landing comes
// minutes early and kilometres short until the lower fall is measured. The
// law calibrated on an earlier flight of the same parachute (another seed:
// other winds, another burst) takes that away.
TEST(SimPredictionLimits, AParachuteFasterHighUpNeedsTheLawOfEarlierFlights) {
  const QStringList chute{QStringLiteral("--descent"), QStringLiteral("3.8"), QStringLiteral("--descent-high"),
                          QStringLiteral("5.2")};
  const Flown set_law = fly(chute);
  print("set law 5 m/s, k 0.5", set_law);
  const Flown earlier = fly(chute + QStringList{QStringLiteral("--seed"), QStringLiteral("8")});
  std::printf("calibrated on seed 8: v0 %.2f m/s, k %.3f\n", earlier.calibrated.v0_m_s, earlier.calibrated.exponent);
  PredictionSettings calibrated;
  calibrated.descent_rate_m_s = earlier.calibrated.v0_m_s;
  calibrated.descent_exponent = earlier.calibrated.exponent;
  EXPECT_GT(calibrated.descent_exponent, 0.55);
  const Flown with_law = fly(chute, calibrated);
  print("calibrated law", with_law);
  for (const double km : {25.0, 15.0, 10.0}) {
    SCOPED_TRACE(std::to_string(int(km)) + " km");
    ASSERT_NE(set_law.at(km * 1000), nullptr);
    ASSERT_NE(with_law.at(km * 1000), nullptr);
    EXPECT_LT(set_law.at(km * 1000)->time_error_s, -120.0);  // early
    EXPECT_GT(set_law.at(km * 1000)->error_m, 2000.0);
    // Within two minutes and 1.5 km, and at least three times nearer.
    EXPECT_LT(std::fabs(with_law.at(km * 1000)->time_error_s), 120.0);
    EXPECT_LT(with_law.at(km * 1000)->error_m, 1500.0);
    EXPECT_LT(3 * with_law.at(km * 1000)->error_m, set_law.at(km * 1000)->error_m);
  }
  EXPECT_LE(with_law.max_jump_m, 300.0);
}

// No parachute: the payload falls three times as fast as set. Before the
// burst nothing can know it; once falling, the set law gives way to the
// measured within minutes (descent_law.h: the prior loosens as the fall
// departs from it).
TEST(SimPredictionLimits, AFailedParachuteIsMeasuredOnceFalling) {
  const Flown f = fly({QStringLiteral("--no-chute")});
  print("no parachute", f);
  ASSERT_FALSE(f.descent.empty());
  // The first descent prediction still believes the set law: far too late.
  EXPECT_GT(f.descent.front().time_error_s, 600.0);
  ASSERT_NE(f.at(10000), nullptr);
  EXPECT_LT(std::fabs(f.at(10000)->time_error_s), 90.0);
  EXPECT_LT(f.at(10000)->error_m, 1000.0);
  // It moves fast (tens of kilometres in a few minutes), never by kilometres at one fix.
  EXPECT_LE(f.max_jump_m, 1000.0);
  EXPECT_NE(f.descent_text.find("mesur"), std::string::npos) << f.descent_text;
}

// A layer of shear (8 m/s north) that rose by 3 km between the ascent and
// the descent: the ascent's winds miss it, the prediction from above it is
// kilometres off however the descent is measured, and once the payload is
// below the layer the ascent's winds hold again.
TEST(SimPredictionLimits, AShearThatMovedIsMissedUntilThePayloadIsBelowIt) {
  const Flown f = fly({QStringLiteral("--shear"), QStringLiteral("8")});
  print("a shear that rose", f);
  ASSERT_NE(f.at(5000), nullptr);
  ASSERT_NE(f.at(1000), nullptr);
  EXPECT_GT(f.at(5000)->error_m, 1500.0);
  EXPECT_LT(f.at(1000)->error_m, 300.0);
}

}  // namespace
