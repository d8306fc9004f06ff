#pragma once
// Where the map's tiles come from: a folder in the usual z/x/y.png layout,
// or an MBTiles file (an SQLite database whose table `tiles` holds
// zoom_level, tile_column, tile_row and tile_data, rows counted from the
// south: TMS order). Both are read on the loader's thread only (an SQLite
// connection belongs to the thread that opened it). Nothing is ever listed:
// a tile is looked up by its name or its row, so a folder of a hundred
// thousand files costs what a folder of ten does. Only regular files are
// read: a FIFO or a device in the place of a tile is never waited on.
#include <QByteArray>
#include <QString>
#include <memory>

#include "map/web_mercator.h"

namespace mapview {

enum class TileRead {
  Found,
  Absent,   // no such tile: the map shows what is under it
  Corrupt,  // there, but not a tile (the error says why)
};

class TileSource {
 public:
  virtual ~TileSource() = default;
  // Whether the path names the right kind of file (a stat, no read: the
  // control's thread may call it); false with the operator's text.
  virtual bool check(QString& error) const = 0;
  // Opens the source (check first); false with a text for the operator when it cannot be used.
  virtual bool open(QString& error) = 0;
  virtual TileRead read(const map::TileKey& key, QByteArray& data, QString& error) = 0;
  // "dossier" or "MBTiles", and the path, for the operator.
  virtual QString description() const = 0;
};

// A tile file larger than this is refused (no map tile is near it).
inline constexpr qint64 kMaxTileBytes = 4 << 20;

// The source a setting names: a path ending in ".mbtiles" is an MBTiles
// file, anything else a folder.
std::unique_ptr<TileSource> tile_source_for(const QString& path);

}  // namespace mapview
