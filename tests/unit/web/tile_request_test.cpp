/*
 * Checks that parse_tile_path turns a tile path into a TileKey only when the whole text has the
 * exact form and both tile numbers exist at that level.
 */
#include <gtest/gtest.h>

#include "web/tile_request.h"

namespace vorn::web {
namespace {

// Level z has 2^z tiles each way, so numbers run from 0 to 2^z - 1: 4194303 is the last at level
// 22, and 2 is already too large at level 1.
TEST(TileRequest, ThreeNumbersWithinTheLevelAndNothingElse) {
  const auto key = parse_tile_path("/tiles/12/2103/1461.png");
  // The assertion must stop the test on an empty result, since the next check dereferences it.
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, (map::TileKey{12, 2103, 1461}));
  EXPECT_EQ(parse_tile_path("/tiles/0/0/0.png"), (map::TileKey{0, 0, 0}));
  EXPECT_EQ(parse_tile_path("/tiles/22/4194303/0.png"), (map::TileKey{22, 4194303, 0}));
  for (const char* bad : {"/tiles/../../etc/passwd", "/tiles/1/0/../0.png", "/tiles/%2e%2e/0/0.png",
                          "/tiles/1/2/0.png", "/tiles/1/0/2.png", "/tiles/23/0/0.png", "/tiles/-1/0/0.png",
                          "/tiles/1/0/0.PNG", "/tiles/1/0/0.png/", "/tiles/1/0/0.png?x", "/tiles/1/0/0.jpg",
                          "/tiles/1/0/0", "/tiles/1//0.png", "/tiles/1/0/0/0.png", "/tiles/+1/0/0.png",
                          "/tiles/1/0/00000000.png", "tiles/1/0/0.png", "/tiles/ 1/0/0.png", ""})
    EXPECT_FALSE(parse_tile_path(bad)) << bad;
}

}  // namespace
}  // namespace vorn::web
