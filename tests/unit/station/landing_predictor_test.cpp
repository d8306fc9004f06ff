// The landing predictor on flights whose landing is known: the bars it must
// meet with exact fixes, with noisy fixes and with sparse fixes, at the
// burst and on the way down; the inputs it must refuse with a clear state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "station/landing_predictor.h"
#include "station/station_core.h"
#include "tests/support/synthetic_flight.h"
#include "text/ansi.h"

namespace vorn::station {
namespace {

using test::FixNoise;
using test::SyntheticFlight;
using test::TruthSample;

constexpr double kUtc0 = 10 * 3600.0;  // the flights start at 10:00:00 UTC

std::string hms(double utc) {
  const long s = std::lround(std::fmod(utc, 86400.0));
  char b[64];
  std::snprintf(b, sizeof b, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return b;
}

const SyntheticFlight& reference_flight() {
  static const SyntheticFlight f = test::make_flight();
  return f;
}

// The errors of one run at the checkpoints: at the burst (the last fix at or
// before it, "burst now") and at the first fix below 25, 10 and 3 km on the
// way down.
struct Checkpoint {
  double distance_m = -1;
  double time_error = -1;  // relative
  bool v0_measured = false;
};

std::map<std::string, Checkpoint> run(const SyntheticFlight& f, int interval_s, const FixNoise& noise) {
  LandingPredictor predictor;
  predictor.set_predict_each_fix(false);
  const std::vector<TruthSample> fixes = test::fixes_of(f, interval_s, noise);
  const std::vector<std::pair<std::string, double>> downs = {{"25 km", 25000}, {"10 km", 10000}, {"3 km", 3000}};
  std::map<std::string, Checkpoint> out;
  std::size_t next_down = 0;
  auto take = [&](const std::string& name, const std::optional<LandingPrediction>& p, double t) {
    Checkpoint c;
    if (p) {
      c.distance_m = test::distance_m(p->landing_latitude, p->landing_longitude, f.landing_latitude,
                                      f.landing_longitude);
      const double truth = f.landing_t - t;
      c.time_error = std::fabs(p->time_to_landing_s - truth) / truth;
      c.v0_measured = p->v0_measured;
    }
    out[name] = c;
  };
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    const TruthSample& s = fixes[i];
    const std::string jt = hms(kUtc0 + s.t);
    EXPECT_TRUE(predictor.fix({std::fmod(kUtc0 + s.t, 86400.0), s.latitude, s.longitude, s.altitude, jt}))
        << "refused at " << s.t;
    const bool last_before_burst = s.t <= f.burst_t && (i + 1 == fixes.size() || fixes[i + 1].t > f.burst_t);
    if (last_before_burst) take("burst", predictor.predict().burst_now, s.t);
    const double truth_altitude = f.samples[static_cast<std::size_t>(s.t)].altitude;
    if (s.t > f.burst_t && next_down < downs.size() && truth_altitude <= downs[next_down].second) {
      take(downs[next_down].first, predictor.predict().descent, s.t);
      ++next_down;
    }
  }
  return out;
}

void expect_within(const std::map<std::string, Checkpoint>& r, double metres, double time_share,
                   const std::string& what) {
  for (const std::string name : {"burst", "25 km", "10 km", "3 km"}) {
    SCOPED_TRACE(what + ", at " + name);
    ASSERT_TRUE(r.count(name));
    const Checkpoint& c = r.at(name);
    ASSERT_GE(c.distance_m, 0) << "no prediction";
    EXPECT_LE(c.distance_m, metres);
    EXPECT_LE(c.time_error, time_share);
    if (name != "burst") {
      EXPECT_TRUE(c.v0_measured);
    }
  }
}

TEST(SyntheticFlight, ReproducesTheReferenceLanding) {
  const SyntheticFlight& f = reference_flight();
  EXPECT_NEAR(f.burst_t - f.launch_t, 5970.0, 0.01);
  EXPECT_NEAR(f.landing_t - f.launch_t, 8690.0, 5.0);
  EXPECT_LT(test::distance_m(f.landing_latitude, f.landing_longitude, 45.93254, 5.72101), 20.0);
}

TEST(LandingPredictor, ExactFixesEverySecondLandWithinFiftyMetresAndOnePerCent) {
  expect_within(run(reference_flight(), 1, {}), 50.0, 0.01, "exact, 1 Hz");
}

TEST(LandingPredictor, NoisyFixesEverySecondLandWithinOneHundredFiftyMetres) {
  for (std::uint64_t seed = 1; seed <= 20; ++seed)
    expect_within(run(reference_flight(), 1, {3.0, 5.0, seed}), 150.0, 0.03, "seed " + std::to_string(seed));
}

TEST(LandingPredictor, NoisyFixesEveryThirtySecondsLandWithinThreeHundredMetres) {
  for (std::uint64_t seed = 1; seed <= 20; ++seed)
    expect_within(run(reference_flight(), 30, {3.0, 5.0, seed}), 300.0, 0.03, "seed " + std::to_string(seed));
}

// A flight bursting at h is what "burst now" at h predicts.
TEST(LandingPredictor, BurstNowIsTheLandingOfAFlightBurstingThere) {
  const SyntheticFlight& full = reference_flight();
  for (const double burst : {8000.0, 15000.0, 22000.0}) {
    SCOPED_TRACE(burst);
    test::SyntheticFlightParams p;
    p.burst_m = burst;
    const SyntheticFlight truth = test::make_flight(p);
    LandingPredictor predictor;
    predictor.set_predict_each_fix(false);
    const TruthSample* at = nullptr;
    for (const TruthSample& s : full.samples) {
      if (s.descending || s.altitude > burst) break;
      predictor.fix({kUtc0 + s.t, s.latitude, s.longitude, s.altitude, hms(kUtc0 + s.t)});
      at = &s;
    }
    ASSERT_NE(at, nullptr);
    ASSERT_NEAR(at->altitude, burst, 0.01);
    const std::optional<LandingPrediction>& now = predictor.predict().burst_now;
    ASSERT_TRUE(now);
    EXPECT_LE(test::distance_m(now->landing_latitude, now->landing_longitude, truth.landing_latitude,
                               truth.landing_longitude),
              5.0);
    EXPECT_NEAR(now->time_to_landing_s, truth.landing_t - truth.burst_t, 0.01 * (truth.landing_t - truth.burst_t));
    EXPECT_FALSE(now->v0_measured);
    // Its path starts at the fix and ends at the landing, a point every 250 m or so.
    ASSERT_GE(now->path.size(), 3u);
    EXPECT_DOUBLE_EQ(now->path.front().altitude, at->altitude);
    EXPECT_DOUBLE_EQ(now->path.back().latitude, now->landing_latitude);
    EXPECT_NEAR(now->path[1].altitude, at->altitude - 250.0, 10.0);
    // "burst at 30000 m" still rises from here.
    ASSERT_TRUE(predictor.outlook().burst_at);
    EXPECT_GT(predictor.outlook().burst_at->time_to_landing_s, now->time_to_landing_s);
    EXPECT_EQ(predictor.outlook().burst_at->limits.front().rfind(vcl::ansi(u8"montée supposée à 5.0 m/s"), 0), 0u);
  }
}

// Fixes every 60 s with a window that would reach over the burst measure a
// rate far off; the window that starts 60 s after the burst measures the
// flight's own v0 at every fix of the descent.
TEST(LandingPredictor, TheDescentRateIsNeverFittedToTheFirstMinuteAfterTheBurst) {
  const SyntheticFlight& f = reference_flight();
  LandingPredictor predictor;
  std::optional<double> first_measured;
  predictor.set_listener([&](const PredictorFix& fix, FlightPhase, const LandingOutlook* o) {
    ASSERT_NE(o, nullptr);
    if (!o->descent) return;
    if (o->descent->v0_measured) {
      EXPECT_NEAR(o->descent->v0_m_s, 5.0, 0.01) << "at " << fix.t;
      if (!first_measured) first_measured = fix.t - kUtc0;
    }
  });
  double highest_t = 0;  // the burst is dated at the highest fix
  for (const TruthSample& s : test::fixes_of(f, 60)) {
    if (!s.descending) highest_t = s.t;
    predictor.fix({kUtc0 + s.t, s.latitude, s.longitude, s.altitude, hms(kUtc0 + s.t)});
  }
  ASSERT_TRUE(first_measured);
  // Three fixes from the burst + 60 s on: the fix 60 s after the highest one
  // is the first of them, though the balloon already fell for 30 s there.
  EXPECT_EQ(*first_measured, highest_t + 60.0 + 2 * 60.0);
}

// The limits are said: the set descent rate before it is measured, winds
// above the highest band, winds that may have changed.
TEST(LandingPredictor, LimitsInWords) {
  const SyntheticFlight& f = reference_flight();
  LandingPredictor predictor;
  predictor.set_predict_each_fix(false);
  for (const TruthSample& s : f.samples) {
    if (s.altitude > 12000 || s.descending) break;
    predictor.fix({kUtc0 + s.t, s.latitude, s.longitude, s.altitude, hms(kUtc0 + s.t)});
  }
  const LandingOutlook& o = predictor.predict();
  ASSERT_TRUE(o.burst_now && o.burst_at);
  EXPECT_EQ(o.burst_now->limits, (std::vector<std::string>{
                                      vcl::ansi(u8"vitesse de descente au niveau de la mer configurée (5.0 m/s), "
                                                u8"pas encore mesurée"),
                                      vcl::ansi(u8"vents mesurés à la montée, supposés inchangés depuis")}));
  EXPECT_NEAR(o.burst_at->highest_wind_m, 12000.0, 100.0);
  const std::string above = vcl::ansi(u8"vents au-dessus de ") + std::to_string(int(o.burst_at->highest_wind_m)) +
                            vcl::ansi(u8" m non mesurés");
  EXPECT_NE(std::find(o.burst_at->limits.begin(), o.burst_at->limits.end(), above), o.burst_at->limits.end());
  EXPECT_EQ(predictor.ground_altitude(), 150.0);
}

// What it cannot predict from, it says, and never crashes on.
TEST(LandingPredictor, BadInputGivesAClearState) {
  struct Case {
    const char* name;
    test::SyntheticFlightParams params;
    std::size_t fixes;  // taken from the start of the flight
    double descent_rate;
    std::u8string_view status;  // empty: predictions are made
  };
  test::SyntheticFlightParams pole;
  pole.latitude = 86.0;
  test::SyntheticFlightParams standing;
  standing.pad_s = 600;
  test::SyntheticFlightParams fast;
  fast.pad_s = 0;
  const Case cases[] = {
      {"no fix", {}, 0, 5.0, u8"pas de position valide"},
      // Three fixes a second apart tell no climb yet.
      {"too few fixes", fast, 3, 5.0, u8"pas de montée mesurée"},
      {"a journal without an ascent", standing, 500, 5.0, u8"pas de montée mesurée"},
      {"near a pole", pole, 1200, 5.0, u8"trop près d'un pôle: pas de prévision"},
      {"v0 zero", {}, 1200, 0.0, u8"vitesse de descente configurée nulle ou négative: pas de prévision"},
      {"v0 negative", {}, 1200, -2.0, u8"vitesse de descente configurée nulle ou négative: pas de prévision"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SyntheticFlight f = test::make_flight(c.params);
    PredictionSettings settings;
    settings.descent_rate_m_s = c.descent_rate;
    LandingPredictor predictor(settings);
    for (std::size_t i = 0; i < c.fixes && i < f.samples.size(); ++i) {
      const TruthSample& s = f.samples[i];
      predictor.fix({kUtc0 + s.t, s.latitude, s.longitude, s.altitude, hms(kUtc0 + s.t)});
    }
    const LandingOutlook& o = predictor.predict();
    EXPECT_FALSE(o.any());
    EXPECT_EQ(o.status, vcl::ansi(c.status));
  }
}

// Across the antimeridian the winds and the landing keep their sense, and
// the longitude stays in [-180, 180).
TEST(LandingPredictor, AFlightAcrossTheAntimeridian) {
  test::SyntheticFlightParams p;
  p.longitude = 179.7;
  const SyntheticFlight f = test::make_flight(p);
  ASSERT_LT(f.landing_longitude, -179.0);
  const auto r = run(f, 1, {});
  expect_within(r, 50.0, 0.01, "antimeridian");
}

// Through the station core: a GGA sentence with a wrong checksum counts for
// nothing; APRS positions count only once the GGA fixes have been silent for
// 60 s of journal time; a flight past midnight keeps its time.
TEST(LandingPredictor, ReadsTheStreamOfTheCore) {
  StationCore core;
  LandingPredictor predictor;
  core.subscribe(predictor);
  core.replay_started();
  const SyntheticFlight& f = reference_flight();
  const double utc0 = 86400.0 - 3000.0;  // 23:10:00: midnight comes during the ascent
  long accepted = 0;
  predictor.set_listener([&](const PredictorFix&, FlightPhase, const LandingOutlook*) { ++accepted; });
  for (std::size_t i = 0; i < 4000; ++i) {
    const TruthSample& s = f.samples[i];
    const double utc = std::fmod(utc0 + s.t, 86400.0);
    std::string line = test::gga_sentence(utc, s.latitude, s.longitude, s.altitude);
    if (i % 10 == 5) line[line.size() - 1] = line.back() == '0' ? '1' : '0';  // a damaged checksum
    core.line_replayed(hms(utc) + " " + line);
  }
  EXPECT_EQ(accepted, 3600);
  ASSERT_TRUE(predictor.predict().burst_now) << predictor.outlook().status;
  EXPECT_EQ(predictor.phase(), FlightPhase::Ascent);
  EXPECT_NEAR(predictor.last_fix()->t - utc0, 3999.0, 1e-6);
  // Then APRS only: the first 60 s after the last GGA fix are ignored.
  auto aprs = [](double lat, double lon, double alt) {
    char b[96];
    const double alat = std::fabs(lat), alon = std::fabs(lon);
    std::snprintf(b, sizeof b, "F6XYZ-11>APRS:!%02d%05.2f%c/%03d%05.2f%cO090/010/A=%06ld", int(alat),
                  (alat - int(alat)) * 60, lat < 0 ? 'S' : 'N', int(alon), (alon - int(alon)) * 60, lon < 0 ? 'W' : 'E',
                  std::lround(alt / 0.3048));
    return std::string(b);
  };
  for (std::size_t i = 4000; i < 4200; i += 20) {
    const TruthSample& s = f.samples[i];
    core.line_replayed(hms(utc0 + s.t) + " " + aprs(s.latitude, s.longitude, s.altitude));
  }
  EXPECT_EQ(accepted, 3600 + 7);  // 4060, 4080, ... 4180
  EXPECT_TRUE(predictor.last_fix()->from_aprs);
  EXPECT_NEAR(predictor.last_fix()->utc, std::fmod(utc0 + 4180.0, 86400.0), 1e-6);
}

// The page "Vol" feeds one phase tracker and hands each position on to the
// predictor, which follows that tracker instead of its own: on a flight with
// fixes 30 s apart (the tracker's speed window cannot say; its coarse reading
// does) and one a second, the predictor that follows gives, fix after fix,
// the phase and the landing of the predictor that reads the stream itself,
// and the tracker it follows is the one the page reads.
TEST(LandingPredictor, FollowingTheOwnersTrackerPredictsAsReadingTheStreamItself) {
  struct Chain : PositionListener {
    FlightPhaseTracker* tracker = nullptr;
    LandingPredictor* follower = nullptr;
    void position(const AcceptedPosition& a) override {
      tracker->position(a);
      follower->follow(a);
    }
  };
  for (const int interval_s : {30, 1}) {
    SCOPED_TRACE("fixes every " + std::to_string(interval_s) + " s");
    LandingPredictor alone;
    FlightPhaseTracker tracker;
    LandingPredictor follower(PredictionSettings{}, tracker);
    ASSERT_EQ(&follower.phase_tracker(), &tracker);
    Chain chain;
    chain.tracker = &tracker;
    chain.follower = &follower;
    AcceptedPositions positions(&chain);
    tracker.set_positions(&positions);
    std::size_t compared = 0;
    bool descent_seen = false;
    for (const TruthSample& s : test::fixes_of(reference_flight(), interval_s, {20, 10, 7})) {
      const std::string jt = hms(kUtc0 + s.t);
      const double utc = std::fmod(kUtc0 + s.t, 86400.0);
      ASSERT_EQ(alone.fix({utc, s.latitude, s.longitude, s.altitude, jt}),
                positions.fix({utc, s.latitude, s.longitude, s.altitude, jt}));
      ASSERT_EQ(follower.phase(), alone.phase()) << "at " << s.t;
      ASSERT_EQ(follower.phase(), tracker.coarse().phase());
      if (static_cast<long>(s.t) % 600 >= interval_s) continue;
      const LandingOutlook& a = alone.predict();
      const LandingOutlook& b = follower.predict();
      ASSERT_EQ(a.descent.has_value(), b.descent.has_value()) << "at " << s.t;
      if (a.descent) {
        descent_seen = true;
        EXPECT_EQ(a.descent->landing_latitude, b.descent->landing_latitude) << "at " << s.t;
        EXPECT_EQ(a.descent->landing_longitude, b.descent->landing_longitude) << "at " << s.t;
      }
      ++compared;
    }
    EXPECT_TRUE(descent_seen);
    EXPECT_GT(compared, 10u);
    ASSERT_TRUE(follower.burst_time());
    EXPECT_EQ(follower.burst_time(), alone.burst_time());
    EXPECT_EQ(follower.phase_tracker().events().size(), alone.phase_tracker().events().size());
  }
}

}  // namespace
}  // namespace vorn::station
