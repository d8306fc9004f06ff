#pragma once
// An SRTM .hgt tile, read by hand (the format is a bare array): 3601 x 3601
// cells of 1" or 1201 x 1201 of 3", row by row from the north, each a
// big-endian 16-bit height in metres, -32768 a void; the tile covers one
// degree from the south-west corner its name gives, its edges shared with
// its neighbours'. Plain C++, no Qt.
#include <optional>
#include <string>

#include "terrain/elevation_grid.h"

namespace terrain {

// The grid, or nothing and a French text (Latin-1) in `error`.
std::optional<ElevationGrid> read_hgt(const std::string& path, int south_latitude, int west_longitude,
                                      std::string& error);

}  // namespace terrain
