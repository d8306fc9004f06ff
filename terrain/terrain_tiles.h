#pragma once
// The ground's height anywhere a folder of elevation tiles covers: its .hgt
// tiles found by their names, its GeoTIFF tiles (.tif, .tiff) by the extent
// their headers give, each read when first needed and kept in a cache of at
// most `max_cells` cells (the least recently used tile goes first; a 1"
// tile is 13 million cells of 4 bytes). A tile that cannot be read is told
// once and not tried again. Plain C++, no Qt; one thread.
#include <cstddef>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "terrain/elevation_grid.h"
#include "terrain/tile_reader.h"

namespace terrain {

class TerrainTiles {
 public:
  static constexpr std::size_t kDefaultMaxCells = 40'000'000;  // three 1" tiles, 160 MB
  explicit TerrainTiles(std::string folder, std::size_t max_cells = kDefaultMaxCells);

  // The height in metres above sea level at (lat, lon), or nothing where no
  // tile covers it, its tile cannot be read or its cells there are void.
  std::optional<double> height(double latitude, double longitude);

  const std::string& folder() const { return folder_; }
  // The tiles the folder holds (found at construction).
  std::size_t tile_count() const { return hgt_.size() + geotiffs_.size(); }
  // What went wrong, in French (Latin-1): the folder missing, tiles unreadable.
  const std::vector<std::string>& errors() const { return errors_; }
  // Tiles read so far (a tile read again after leaving the cache counts again).
  std::size_t reads() const { return reads_; }
  std::size_t cached_cells() const { return cached_cells_; }

 private:
  struct Loaded {
    std::string path;
    ElevationGrid grid;
  };
  const ElevationGrid* grid_for(const std::string& path);
  std::optional<std::string> path_for(double latitude, double longitude) const;

  std::string folder_;
  std::size_t max_cells_;
  std::map<std::pair<int, int>, std::string> hgt_;  // south-west corner -> path
  std::vector<std::pair<TileBounds, std::string>> geotiffs_;
  std::list<Loaded> cache_;  // most recently used first
  std::size_t cached_cells_ = 0;
  std::vector<std::string> failed_;  // paths not to try again
  std::vector<std::string> errors_;
  std::size_t reads_ = 0;
};

}  // namespace terrain
