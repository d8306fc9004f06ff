/*
 * Chooses the reader from the file name alone: a name that hgt_corner can parse goes to the .hgt
 * reader with its corner, any other to the GeoTIFF reader.
 */
#include "terrain/tile_reader.h"

#include <cctype>
#include <filesystem>

#include "terrain/hgt_file.h"

namespace terrain {

std::optional<ElevationGrid> read_tile(const std::string& path, std::string& error) {
  if (const std::optional<HgtCorner> c = hgt_corner(std::filesystem::path(path).filename().string()))
    return read_hgt(path, c->latitude, c->longitude, error);
  return read_geotiff(path, error);
}

std::optional<HgtCorner> hgt_corner(const std::string& file_name) {
  // NddEddd.hgt, either case.
  if (file_name.size() != 11) return std::nullopt;
  auto up = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
  std::string ext;
  for (char c : file_name.substr(7)) ext += up(c);
  if (ext != ".HGT") return std::nullopt;
  const char ns = up(file_name[0]), ew = up(file_name[3]);
  if ((ns != 'N' && ns != 'S') || (ew != 'E' && ew != 'W')) return std::nullopt;
  // Checked before stoi, which would throw on letters and accept a sign or blanks.
  for (std::size_t i : {1u, 2u, 4u, 5u, 6u})
    if (!std::isdigit(static_cast<unsigned char>(file_name[i]))) return std::nullopt;
  const int lat = std::stoi(file_name.substr(1, 2)), lon = std::stoi(file_name.substr(4, 3));
  // W180 is the corner at -180, but E180 is refused: the tile would lie beyond the antimeridian.
  if (lat > 89 || lon > 180 || (ew == 'E' && lon > 179)) return std::nullopt;
  // The letters give the signs: S01 becomes -1 and W072 becomes -72.
  return HgtCorner{ns == 'S' ? -lat : lat, ew == 'W' ? -lon : lon};
}

}  // namespace terrain
