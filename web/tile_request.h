#pragma once
// The path of a tile request, "/tiles/Z/X/Y.png": three numbers and nothing
// else, so no request can name a file outside the station's tiles (no "..",
// no other folder, no other extension). Plain C++.
#include <optional>
#include <string_view>

#include "map/web_mercator.h"

namespace vorn::web {

inline constexpr int kMaxTileZoom = 22;

// The tile a path names; nothing when it is not exactly /tiles/Z/X/Y.png with
// Z at most 22 and X, Y within the level.
std::optional<map::TileKey> parse_tile_path(std::string_view path);

}  // namespace vorn::web
