// The landing predictor over elevation tiles the test writes under the
// reference flight (launch 45.75 N 4.85 E at 150 m, landing in N45E005):
// a plateau gives the landing the flat ground at its height gives, a slope
// is met where the path reaches it, a missing tile falls back on the pad's
// altitude (and says so), landing_height wins over the tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

#include "station/landing_predictor.h"
#include "station/landing_uncertainty.h"
#include "terrain/terrain_tiles.h"
#include "tests/support/elevation_tiles.h"
#include "tests/support/synthetic_flight.h"
#include "text/ansi.h"

namespace vorn::station {
namespace {

namespace fs = std::filesystem;

const test::SyntheticFlight& reference_flight() {
  static const test::SyntheticFlight f = test::make_flight();
  return f;
}

// The predictor after the first fix 10 km up on the way down, and its outlook there.
struct Prediction {
  std::unique_ptr<LandingPredictor> predictor;
  LandingOutlook outlook;
};
Prediction predicted(const PredictionSettings& settings) {
  Prediction r{std::make_unique<LandingPredictor>(settings), {}};
  r.predictor->set_predict_each_fix(false);
  for (const test::TruthSample& s : reference_flight().samples) {
    r.predictor->fix({36000 + s.t, s.latitude, s.longitude, s.altitude, {}});
    if (s.descending && s.altitude <= 10000) break;
  }
  r.outlook = r.predictor->predict();
  return r;
}

class TerrainPrediction : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vorn-terrain-prediction-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  PredictionSettings with_tiles() const {
    PredictionSettings s;
    s.terrain_folder = dir_.string();
    return s;
  }
  void tiles(const testing::HeightAt& height, bool both = true) {
    testing::write_hgt(dir_.string(), "N45E004.hgt", 1201, height);
    if (both) testing::write_hgt(dir_.string(), "N45E005.hgt", 1201, height);
  }
  fs::path dir_;
};

double apart_m(const LandingPrediction& a, const LandingPrediction& b) {
  const WindVector d = displacement_m(a.landing_latitude, a.landing_longitude, b.landing_latitude, b.landing_longitude);
  return std::hypot(d.east, d.north);
}

TEST_F(TerrainPrediction, APlateauLandsWhereTheFlatGroundAtItsHeightLands) {
  tiles([](double, double) { return 1150.0; });
  const Prediction tiled = predicted(with_tiles());
  const LandingOutlook& on_tiles = tiled.outlook;
  const LandingPredictor* p = tiled.predictor.get();
  ASSERT_TRUE(on_tiles.descent) << on_tiles.status;
  EXPECT_TRUE(on_tiles.descent->ground_from_terrain);
  EXPECT_EQ(p->ground_source(), LandingPredictor::Ground::Terrain);
  EXPECT_EQ(p->ground_text(), vcl::ansi(u8"sol: tuiles d'altitude (1150 m au posé prévu)"));
  PredictionSettings flat;
  flat.landing_height_m = 1150;
  const LandingOutlook on_setting = predicted(flat).outlook;
  ASSERT_TRUE(on_setting.descent);
  EXPECT_LT(apart_m(*on_tiles.descent, *on_setting.descent), 1.0);
  EXPECT_NEAR(on_tiles.descent->time_to_landing_s, on_setting.descent->time_to_landing_s, 0.5);
  EXPECT_NEAR(on_tiles.descent->path.back().altitude, 1150, 0.01);
  // Its radius is that of its height above the plateau, not above the pad.
  const double height = on_tiles.descent->path.front().altitude - 1150;
  EXPECT_EQ(on_tiles.descent->uncertainty_m, landing_uncertainty_m(PredictionKind::Descent, height));
}

TEST_F(TerrainPrediction, ASlopeIsMetWhereThePathReachesIt) {
  // Rising 3000 m a degree eastwards from the pad's 150 m: about 2,600 m under the landing.
  const auto slope = [](double, double lon) { return std::max(150.0, 150 + 3000 * (lon - 4.85)); };
  tiles(slope);
  const LandingOutlook on_slope = predicted(with_tiles()).outlook;
  const LandingOutlook on_pad = predicted({}).outlook;
  ASSERT_TRUE(on_slope.descent && on_pad.descent);
  const LandingPrediction& d = *on_slope.descent;
  EXPECT_NEAR(d.path.back().altitude, slope(d.landing_latitude, d.landing_longitude), 1.0)
      << "the path ends on the ground under it";
  EXPECT_NEAR(d.ground_m, slope(d.landing_latitude, d.landing_longitude), 1.0);
  EXPECT_LT(d.time_to_landing_s, on_pad.descent->time_to_landing_s - 200) << "2.5 km less to fall";
  EXPECT_GT(apart_m(d, *on_pad.descent), 1000.0);
}

TEST_F(TerrainPrediction, AMissingTileFallsBackOnThePadAndSaysSo) {
  tiles([](double, double) { return 1150.0; }, false);  // the landing's tile is missing
  const Prediction run = predicted(with_tiles());
  const LandingOutlook& missing = run.outlook;
  const LandingPredictor* p = run.predictor.get();
  const LandingOutlook none = predicted({}).outlook;
  ASSERT_TRUE(missing.descent && none.descent);
  EXPECT_FALSE(missing.descent->ground_from_terrain);
  EXPECT_LT(apart_m(*missing.descent, *none.descent), 0.01);
  EXPECT_EQ(missing.descent->uncertainty_m, none.descent->uncertainty_m);
  const std::string limit = vcl::ansi(u8"pas de tuile d'altitude au posé prévu: sol plat à 150 m");
  EXPECT_NE(std::find(missing.descent->limits.begin(), missing.descent->limits.end(), limit),
            missing.descent->limits.end());
  EXPECT_EQ(p->ground_source(), LandingPredictor::Ground::Pad);
  EXPECT_NE(p->ground_text().find(vcl::ansi(u8"pas de tuile d'altitude au posé prévu")), std::string::npos)
      << p->ground_text();

  // A folder that is not there: the pad, and why not the tiles.
  PredictionSettings absent;
  absent.terrain_folder = (dir_ / "absent").string();
  const Prediction without = predicted(absent);
  EXPECT_NE(without.predictor->ground_text().find("introuvable"), std::string::npos)
      << without.predictor->ground_text();
}

TEST_F(TerrainPrediction, LandingHeightWinsOverTheTiles) {
  tiles([](double, double) { return 1150.0; });
  PredictionSettings both = with_tiles();
  both.landing_height_m = 420;
  PredictionSettings setting;
  setting.landing_height_m = 420;
  const Prediction a_run = predicted(both);
  const LandingOutlook& a = a_run.outlook;
  EXPECT_EQ(a_run.predictor->ground_source(), LandingPredictor::Ground::Setting);
  const LandingOutlook b = predicted(setting).outlook;
  ASSERT_TRUE(a.descent && b.descent);
  EXPECT_EQ(a.descent->landing_latitude, b.descent->landing_latitude);
  EXPECT_EQ(a.descent->time_to_landing_s, b.descent->time_to_landing_s);
}

}  // namespace
}  // namespace vorn::station
