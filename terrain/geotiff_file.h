#pragma once
// A GeoTIFF tile read with GDAL: one band of heights in metres, of any cell
// type, on a grid of degrees of latitude and longitude (north up), its
// no-data value a void. GDAL is loaded when the first GeoTIFF is read, not
// when the program starts (its hundred libraries cost every process that
// links the station some 30 ms to load). Plain C++, no Qt.
#include <optional>
#include <string>

#include "terrain/elevation_grid.h"

namespace terrain {

// The grid, or nothing and a French text (Latin-1) in `error`.
std::optional<ElevationGrid> read_geotiff(const std::string& path, std::string& error);

// Its extent (the centres of its outer cells), from its header alone.
struct TileBounds {
  double south = 0, west = 0, north = 0, east = 0;
};
std::optional<TileBounds> read_geotiff_bounds(const std::string& path, std::string& error);

}  // namespace terrain
