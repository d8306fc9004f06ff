/*
 * Indexes a folder's tiles at construction and answers height queries from tiles read on demand. A
 * query goes from path_for, which picks a file without reading it, to grid_for, which returns its
 * grid from the cache or reads it, and ends in the grid's own interpolation. The cache list, its
 * cell count and the list of failed paths are changed by queries without a lock.
 */
#include "terrain/terrain_tiles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "text/ansi.h"

namespace terrain {
namespace fs = std::filesystem;

TerrainTiles::TerrainTiles(std::string folder, std::size_t max_cells)
    : folder_(std::move(folder)), max_cells_(max_cells) {
  std::error_code ec;
  fs::directory_iterator it(folder_, ec);
  if (ec) {
    errors_.push_back(vcl::ansi(u8"dossier de tuiles d'altitude introuvable: ") + folder_);
    return;
  }
  std::vector<fs::path> files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());  // the same tile wins whatever the folder's order
  for (const fs::path& f : files) {
    const std::string name = f.filename().string();
    if (const std::optional<HgtCorner> c = hgt_corner(name)) {
      // emplace keeps the first path for a corner, so of N45E005.hgt and n45e005.hgt the
      // upper-case name, sorted first, is used.
      hgt_.emplace(std::make_pair(c->latitude, c->longitude), f.string());
      continue;
    }
    std::string ext = f.extension().string();
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext != ".tif" && ext != ".tiff") continue;
    std::string error;
    if (const std::optional<TileBounds> b = read_geotiff_bounds(f.string(), error)) geotiffs_.emplace_back(*b, f.string());
    else errors_.push_back(error);
  }
}

std::optional<std::string> TerrainTiles::path_for(double latitude, double longitude) const {
  // floor, not a cast alone: latitude -0.5 belongs to the tile whose corner is -1, while
  // truncation would give 0. An .hgt tile goes before a GeoTIFF covering the same point.
  const auto h = hgt_.find({static_cast<int>(std::floor(latitude)), static_cast<int>(std::floor(longitude))});
  if (h != hgt_.end()) return h->second;
  for (const auto& [b, path] : geotiffs_)
    if (latitude >= b.south && latitude <= b.north && longitude >= b.west && longitude <= b.east) return path;
  return std::nullopt;
}

// The pointer returned stays valid until a later call drops that tile from the cache, so it must
// not be kept between queries.
const ElevationGrid* TerrainTiles::grid_for(const std::string& path) {
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if (it->path != path) continue;
    // splice relinks the node to the front without copying its heights.
    if (it != cache_.begin()) cache_.splice(cache_.begin(), cache_, it);
    return &cache_.front().grid;
  }
  if (std::find(failed_.begin(), failed_.end(), path) != failed_.end()) return nullptr;
  std::string error;
  std::optional<ElevationGrid> g = read_tile(path, error);
  ++reads_;
  if (!g) {
    failed_.push_back(path);
    errors_.push_back(error);
    return nullptr;
  }
  // Room for it: the least recently used go (the new one stays even alone
  // over the bound).
  while (!cache_.empty() && cached_cells_ + g->cells() > max_cells_) {
    // Subtracted before pop_back, while the grid can still be asked its size.
    cached_cells_ -= cache_.back().grid.cells();
    cache_.pop_back();
  }
  cached_cells_ += g->cells();
  cache_.push_front({path, std::move(*g)});
  return &cache_.front().grid;
}

std::optional<double> TerrainTiles::height(double latitude, double longitude) {
  // The tile last used is the first of the cache: a descent crosses few.
  const std::optional<std::string> path = path_for(latitude, longitude);
  if (!path) return std::nullopt;
  const ElevationGrid* g = grid_for(*path);
  if (!g) return std::nullopt;
  return g->height_at(latitude, longitude);
}

}  // namespace terrain
