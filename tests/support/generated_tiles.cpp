/*
 * Draws map tiles in memory and stores them as a folder of PNG files or as an MBTiles database.
 * tiles_covering turns a box of positions into tile keys; the two writers draw a tile for each key
 * and stop at the first failure. numbered_tile and tile_of_colour have to change together, since
 * the second undoes the colour formula of the first. landscape_tile computes its shapes from
 * positions in the world, which is what makes neighbouring tiles join.
 */
#include "tests/support/generated_tiles.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace vorn::testing {

QImage numbered_tile(const map::TileKey& k) {
  QImage image(map::kTileSize, map::kTileSize, QImage::Format_RGB32);
  image.fill(qRgb(100 + k.x % 100, 100 + k.y % 100, 100 + 5 * k.z));
  QPainter p(&image);
  p.setPen(QColor(40, 40, 40));
  // drawRect's outline reaches one pixel past the given width and height, so the 1 taken off keeps
  // the right and bottom borders inside the tile.
  p.drawRect(0, 0, map::kTileSize - 1, map::kTileSize - 1);
  p.setPen(Qt::black);
  p.drawText(QRect(0, 100, map::kTileSize, 56), Qt::AlignCenter,
             QStringLiteral("%1/%2/%3").arg(k.z).arg(k.x).arg(k.y));
  return image;
}

bool tile_of_colour(QRgb c, TileColour& out) {
  // The colour (123, 164, 150) leaves 23, 64 and 50: zoom 10, column 23 and row 64 modulo 100. The
  // border, at 40, goes negative and is refused, as is black text; `out` is then left as it was.
  const int r = qRed(c) - 100, g = qGreen(c) - 100, b = qBlue(c) - 100;
  if (r < 0 || r >= 100 || g < 0 || g >= 100 || b < 0 || b % 5 != 0 || b / 5 > map::kMaxZoom) return false;
  out = {b / 5, r, g};
  return true;
}

namespace {

// A smooth made-up field of values over the world, in [0, 1].
double relief(double x, double y) {
  return 0.5 + 0.25 * std::sin(x * 9000 + std::cos(y * 7000) * 2) + 0.25 * std::cos(y * 11000 + std::sin(x * 5000));
}

}  // namespace

QImage landscape_tile(const map::TileKey& k) {
  QImage image(map::kTileSize, map::kTileSize, QImage::Format_RGB32);
  const double w = map::world_pixels(k.z);
  // Fields: patches of colour from the relief, in blocks of about 300 m.
  for (int py = 0; py < map::kTileSize; ++py) {
    // A row can be written as QRgb values because Format_RGB32 stores 32 bits a pixel.
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(py));
    for (int px = 0; px < map::kTileSize; ++px) {
      // The pixel's place as a fraction of the world's width and height. The last pixel of one
      // tile and the first of the next are one step apart, so the fields run on across the edge.
      const double x = (k.x * 256.0 + px) / w, y = (k.y * 256.0 + py) / w;
      const double v = relief(x, y);
      const double patch = std::sin(x * 130000) * std::sin(y * 170000);
      // With v in [0, 1], green stays in 200 to 230, red in 205 to 230 and blue in 170 to 190. The
      // sign of `patch` decides whether red follows the relief fully or at 0.4, which makes the
      // blocks visible.
      const int g = int(200 + 30 * v), r = int(205 + 25 * v * (patch > 0 ? 1 : 0.4)), b = int(170 + 20 * (1 - v));
      line[px] = qRgb(std::min(r, 255), std::min(g, 255), std::min(b, 255));
    }
  }
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  auto curve = [&](auto f, const QColor& c, double width_m) {
    QPainterPath path;
    bool first = true;
    // The line starts 20 pixels before the tile and ends 20 after it, so that its ends fall
    // outside and the stroke crosses the edge unbroken.
    for (int i = -20; i <= 276; i += 4) {
      const double x = (k.x * 256.0 + i) / w;
      const double y = f(x);
      const QPointF s(i, y * w - k.y * 256.0);
      if (first) path.moveTo(s);
      else path.lineTo(s);
      first = false;
    }
    const double px_per_m = w / (2 * 3.14159265 * 6378137.0) * 1.43;
    // At least one pixel wide, or the lines would fade out at low zooms. With w = 4194304 (zoom
    // 14), px_per_m is about 0.15, so a width of 60 m gives about 9 pixels.
    p.setPen(QPen(c, std::max(1.0, width_m * px_per_m), Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
  };
  // The three curves wind around this latitude, so tiles far to the north or south of it show
  // fields only.
  const double y0 = map::project(45.72, 0).y;
  curve([&](double x) { return y0 + 0.0009 * std::sin(x * 2000) + 0.0003 * std::sin(x * 9000); }, QColor(120, 170, 220), 60);
  curve([&](double x) { return y0 - 0.0012 + 0.0005 * std::cos(x * 3000); }, QColor(250, 250, 250), 15);
  curve([&](double x) { return y0 + 0.0016 + 0.0004 * std::sin(x * 5000 + 1); }, QColor(245, 215, 120), 12);
  p.setPen(QColor(90, 90, 90));
  QFont f = p.font();
  f.setPixelSize(9);
  p.setFont(f);
  p.drawText(4, 12, QStringLiteral("tuile %1/%2/%3 (générée)").arg(k.z).arg(k.x).arg(k.y));
  return image;
}

std::vector<map::TileKey> tiles_covering(double south, double west, double north, double east, int z0, int z1) {
  std::vector<map::TileKey> keys;
  for (int z = z0; z <= z1; ++z) {
    const double n = std::ldexp(1.0, z);
    const map::WorldPoint nw = map::project(north, west), se = map::project(south, east);
    // Positions are fractions of the world, so times 2^z and rounded down they give tile numbers:
    // 0.5 at zoom 2 is tile 2. Both end tiles are included.
    const int x0 = int(std::floor(nw.x * n)), x1 = int(std::floor(se.x * n));
    const int y0 = int(std::floor(nw.y * n)), y1 = int(std::floor(se.y * n));
    // Rows stop at the first and last of the zoom, as nothing lies beyond them, while columns go
    // round the world and are wrapped.
    for (int y = std::max(0, y0); y <= std::min(int(n) - 1, y1); ++y)
      for (int x = x0; x <= x1; ++x) keys.push_back({z, map::wrap_column(z, x), y});
  }
  return keys;
}

bool write_tile_folder(const QString& root, const std::vector<map::TileKey>& keys, bool landscape) {
  for (const map::TileKey& k : keys) {
    const QString dir = QStringLiteral("%1/%2/%3").arg(root).arg(k.z).arg(k.x);
    if (!QDir().mkpath(dir)) return false;
    const QImage image = landscape ? landscape_tile(k) : numbered_tile(k);
    if (!image.save(QStringLiteral("%1/%2.png").arg(dir).arg(k.y), "PNG")) return false;
  }
  return true;
}

bool write_mbtiles(const QString& path, const std::vector<map::TileKey>& keys, QString& error) {
  const QString connection = QStringLiteral("test-mbtiles-writer");
  bool ok = true;
  {
    // `db` and `q` live in this inner block because removeDatabase, after it, needs every object
    // using the connection to be gone.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    if (!db.open()) {
      error = db.lastError().text();
      ok = false;
    } else {
      QSqlQuery q(db);
      ok = q.exec(QStringLiteral("CREATE TABLE metadata (name TEXT, value TEXT)")) &&
           q.exec(QStringLiteral("INSERT INTO metadata VALUES ('format', 'png')")) &&
           q.exec(QStringLiteral(
               "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB)"));
      // One transaction for all the tiles spares SQLite a commit to disk for each insert.
      db.transaction();
      for (const map::TileKey& k : keys) {
        if (!ok) break;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        numbered_tile(k).save(&buffer, "PNG");
        q.prepare(QStringLiteral("INSERT INTO tiles VALUES (?, ?, ?, ?)"));
        q.addBindValue(k.z);
        q.addBindValue(k.x);
        q.addBindValue(map::tms_row(k.z, k.y));  // MBTiles rows count from the south
        q.addBindValue(png);
        ok = q.exec();
      }
      // Read before the commit and the close, while `q` still holds the error of the statement
      // that failed.
      if (!ok) error = q.lastError().text();
      db.commit();
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(connection);
  return ok;
}

}  // namespace vorn::testing
