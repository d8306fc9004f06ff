#pragma once
// Map tiles made by the tests themselves (no tile is ever downloaded).
// A numbered tile is a flat colour that says which tile it is, with its
// "z/x/y" written in the middle and a dark border: red 100 + x % 100, green
// 100 + y % 100, blue 100 + 5 z (every component 100 or more, so that the
// map's saturated marker colours never occur in a tile). A landscape tile
// is a made-up countryside (fields, a river, roads) continuous from tile to
// tile, for screenshots.
#include <QImage>
#include <QString>
#include <vector>

#include "map/web_mercator.h"

namespace vorn::testing {

QImage numbered_tile(const map::TileKey& k);
QImage landscape_tile(const map::TileKey& k);

// The tile a numbered tile's colour names (its zoom, and its column and row
// modulo 100); false for a colour no numbered tile has.
struct TileColour {
  int z = 0, x_mod = 0, y_mod = 0;
};
bool tile_of_colour(QRgb c, TileColour& out);

// The tiles covering a box of positions at each zoom from `z0` to `z1`.
std::vector<map::TileKey> tiles_covering(double south, double west, double north, double east, int z0, int z1);

// Writes the tiles as PNG files in `root`/z/x/y.png; false when a file cannot be written.
bool write_tile_folder(const QString& root, const std::vector<map::TileKey>& keys, bool landscape = false);
// Writes an MBTiles file (rows in TMS order, as the format stores them); false with `error` on failure.
bool write_mbtiles(const QString& path, const std::vector<map::TileKey>& keys, QString& error);

}  // namespace vorn::testing
