#pragma once
// One elevation tile of either kind, by its file's name: an SRTM .hgt whose
// name gives its south-west corner (N45E005.hgt, hgt_file.h), else a GeoTIFF
// (geotiff_file.h). Plain C++, no Qt.
#include <optional>
#include <string>

#include "terrain/elevation_grid.h"
#include "terrain/geotiff_file.h"

namespace terrain {

// The tile's grid, or nothing and a French text (Latin-1) in `error`.
std::optional<ElevationGrid> read_tile(const std::string& path, std::string& error);

// The south-west corner an .hgt tile's name gives ("N45E005.hgt": 45, 5;
// "s01w072.HGT": -1, -72); nothing for another name.
struct HgtCorner {
  int latitude = 0, longitude = 0;
};
std::optional<HgtCorner> hgt_corner(const std::string& file_name);

}  // namespace terrain
