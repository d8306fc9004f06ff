// The ground's height from tiles the tests write: a slope read back from
// .hgt tiles of 3" and 1" and from a GeoTIFF (the rows from the north, the
// cells' centres where they belong), void cells, missing, damaged and
// projected tiles, and the cache's bound.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "terrain/terrain_tiles.h"
#include "tests/support/elevation_tiles.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;
using terrain::TerrainTiles;

class TerrainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("vorn-terrain-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string folder() const { return dir_.string(); }
  fs::path dir_;
};

// A plane: 300 m a degree northwards, 200 m a degree eastwards.
double slope(double lat, double lon) { return 1000 + 300 * (lat - 45) + 200 * (lon - 5); }

TEST_F(TerrainTest, ASlopeComesBackFromHgtTilesOfBothSizesAndFromAGeoTiff) {
  struct Case {
    const char* name;
    int hgt_side;  // 0: a GeoTIFF
  };
  for (const Case& c : {Case{"3 arc-seconds", 1201}, Case{"1 arc-second", 3601}, Case{"GeoTIFF", 0}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (c.hgt_side) {
      write_hgt(folder(), "N45E005.hgt", c.hgt_side, slope);
    } else {
      // Cells of 0.01 degree over 45-46 N, 5-6 E.
      ASSERT_TRUE(write_geotiff(folder() + "/area.tif", {5.0, 46.0, 0.01, 100, 100}, slope));
    }
    TerrainTiles tiles(folder());
    EXPECT_TRUE(tiles.errors().empty()) << tiles.errors().front();
    ASSERT_EQ(tiles.tile_count(), 1u);
    for (auto [lat, lon] : {std::pair{45.5, 5.5}, {45.0123, 5.9876}, {45.9, 5.1}, {45.25, 5.75}}) {
      SCOPED_TRACE(std::to_string(lat) + " " + std::to_string(lon));
      const std::optional<double> h = tiles.height(lat, lon);
      ASSERT_TRUE(h);
      // The .hgt's metres are whole.
      EXPECT_NEAR(*h, slope(lat, lon), c.hgt_side ? 0.51 : 0.01);
    }
    EXPECT_FALSE(tiles.height(46.5, 5.5)) << "north of the tile";
    EXPECT_FALSE(tiles.height(45.5, 4.5)) << "west of the tile";
  }
}

TEST_F(TerrainTest, VoidCellsTakeTheirNeighboursAndABlockOfVoidsGivesNothing) {
  // Flat at 500 m; one void cell at 45.5 N 5.5 E, a block of 3 x 3 voids round 45.25 N 5.25 E.
  const double cell = 1.0 / 1200;
  auto ground = [&](double lat, double lon) -> double {
    if (std::fabs(lat - 45.5) < cell / 4 && std::fabs(lon - 5.5) < cell / 4) return NAN;
    if (std::fabs(lat - 45.25) < 1.25 * cell && std::fabs(lon - 5.25) < 1.25 * cell) return NAN;
    return 500.0;
  };
  write_hgt(folder(), "N45E005.hgt", 1201, ground);
  // The GeoTIFF's cells are centred half a cell from the .hgt's: the same
  // ground moved by half a cell, one degree east.
  ASSERT_TRUE(write_geotiff(folder() + "/east.tif", {6.0, 46.0, cell, 1200, 1200},
                            [&](double lat, double lon) { return ground(lat - cell / 2, lon - 1 - cell / 2); }));
  TerrainTiles tiles(folder());
  ASSERT_EQ(tiles.tile_count(), 2u);
  for (double east : {0.0, 1.0}) {
    SCOPED_TRACE(east ? "GeoTIFF" : ".hgt");
    const double lat = 45.5 + east * cell / 2, lon = 5.5 + east * (1 + cell / 2);  // the void cell
    // On the void cell, beside it, and a third of a cell from it: the neighbours' 500 m.
    for (double d : {0.0, cell / 2, cell / 3}) EXPECT_EQ(tiles.height(lat + d, lon + d / 2), 500.0) << d;
    const double block_lat = 45.25 + east * cell / 2, block_lon = 5.25 + east * (1 + cell / 2);
    EXPECT_FALSE(tiles.height(block_lat, block_lon)) << "in the middle of the block: no height";
    EXPECT_FALSE(tiles.height(block_lat + cell / 2, block_lon - cell / 2)) << "four voids round it";
    EXPECT_EQ(tiles.height(block_lat + 2 * cell, block_lon), 500.0);
  }
}

TEST_F(TerrainTest, MissingDamagedAndProjectedTilesAreToldAndGiveNothing) {
  EXPECT_FALSE(TerrainTiles(folder() + "/absent").errors().empty());
  EXPECT_NE(TerrainTiles(folder() + "/absent").errors().front().find("introuvable"), std::string::npos);

  write_hgt(folder(), "N45E005.hgt", 1201, slope);
  std::ofstream(folder() + "/N45E006.hgt", std::ios::binary) << std::string(1000, '\0');  // not a tile's size
  std::ofstream(folder() + "/notes.txt") << "not a tile";
  ASSERT_TRUE(write_geotiff(folder() + "/utm.tif", {600000, 5100000, 100, 50, 50, 32631}, slope));
  TerrainTiles tiles(folder());
  ASSERT_EQ(tiles.errors().size(), 1u) << "the projected GeoTIFF, at once";
  EXPECT_NE(tiles.errors().front().find("utm.tif"), std::string::npos) << tiles.errors().front();
  EXPECT_TRUE(tiles.height(45.5, 5.5)) << "the good tile still answers";
  EXPECT_FALSE(tiles.height(46.5, 5.5)) << "no tile there";
  EXPECT_FALSE(tiles.height(45.5, 6.5));
  EXPECT_FALSE(tiles.height(45.6, 6.6)) << "the damaged tile is not read twice";
  EXPECT_EQ(tiles.reads(), 2u);
  ASSERT_EQ(tiles.errors().size(), 2u);
  EXPECT_NE(tiles.errors().back().find("N45E006.hgt"), std::string::npos) << tiles.errors().back();
}

TEST_F(TerrainTest, TheCacheKeepsAtMostItsBoundAndReadsAgainWhatItDropped) {
  write_hgt(folder(), "N45E005.hgt", 1201, slope);
  write_hgt(folder(), "N45E006.hgt", 1201, slope);
  const std::size_t one = 1201u * 1201u;
  struct Case {
    std::size_t bound;
    std::size_t reads;  // after west, east, west, east
  };
  for (const Case& c : {Case{one, 4}, Case{2 * one, 2}, Case{one / 2, 4}}) {
    SCOPED_TRACE(c.bound);
    TerrainTiles tiles(folder(), c.bound);
    for (double lon : {5.5, 6.5, 5.5, 6.5}) EXPECT_NEAR(*tiles.height(45.5, lon), slope(45.5, lon), 0.51);
    EXPECT_EQ(tiles.reads(), c.reads);
    EXPECT_LE(tiles.cached_cells(), std::max(c.bound, one)) << "a tile over the bound stays alone";
  }
}

}  // namespace
}  // namespace vorn::testing
