// Tiles that cannot be used: a folder or a file that is not there, an
// MBTiles file that is no database, tiles that are no image or not 256
// pixels, a FIFO in the place of a tile. Each is said in the map's state,
// the map goes on (graticule, or the tiles that are good), and nothing waits.
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "map_grab.h"
#include "tests/support/generated_tiles.h"

namespace vorn::testing {
namespace {

constexpr double kLat = 45.75, kLon = 4.85;

bool write_bytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TEST(MapBadTiles, ASourceThatCannotBeUsedIsSaidAndTheGraticuleShown) {
  struct Case {
    const char* name;
    const char* path;  // under the test's folder
    std::function<bool(const QString&)> make;
    const char* state;
  };
  const Case cases[] = {
      {"missing folder", "nulle-part", [](const QString&) { return true; }, "dossier de tuiles introuvable: "},
      {"missing MBTiles", "absent.mbtiles", [](const QString&) { return true; }, "fichier MBTiles introuvable: "},
      {"a file named as a folder", "fichier", [](const QString& p) { return write_bytes(p, "x"); },
       "pas un dossier de tuiles: "},
      {"MBTiles that is no database", "bruit.mbtiles",
       [](const QString& p) { return write_bytes(p, QByteArray(8192, '\x5a')); }, "MBTiles illisible: "},
      {"MBTiles without a tiles table", "vide.mbtiles",
       [](const QString& p) {
         QString error;
         // An MBTiles of no tile at all, whose table is then renamed away.
         if (!write_mbtiles(p, {}, error)) return false;
         QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rename"));
         db.setDatabaseName(p);
         const bool ok = db.open() && QSqlQuery(db).exec(QStringLiteral("ALTER TABLE tiles RENAME TO autre"));
         db.close();
         db = QSqlDatabase();
         QSqlDatabase::removeDatabase(QStringLiteral("rename"));
         return ok;
       },
       "MBTiles illisible: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(c.path));
    ASSERT_TRUE(c.make(path));
    TCarte carte;
    carte.resize(1000, 700);
    carte.set_tuiles(path);
    carte.centrer({kLat, kLon}, 11);
    carte.ajouter_point_gga(kLat, kLon);
    grab_loaded(carte);
    EXPECT_TRUE(carte.etat_tuiles().startsWith(QLatin1String(c.state))) << carte.etat_tuiles().toStdString();
    EXPECT_NE(carte.etat_tuiles().indexOf(path), -1) << "names the setting's path";
    EXPECT_FALSE(carte.tuiles_en_attente());
    EXPECT_EQ(carte.tuiles_dessinees(), 0);
    EXPECT_FALSE(carte.graticule().empty());
    EXPECT_EQ(carte.trace_gga().size(), 1u) << "the track is kept";
  }
}

TEST(MapBadTiles, BadTilesAreSkippedAndTheGoodOnesDrawn) {
  QTemporaryDir dir;
  const QString root = dir.filePath(QStringLiteral("t"));
  const auto keys = tiles_covering(45.4, 4.2, 46.1, 5.5, 11, 11);
  ASSERT_TRUE(write_tile_folder(root, keys));
  // The launch point's tile and two beside it.
  const QPointF w = mercator_pixels(kLat, kLon, 11);
  const int tx = int(w.x() / 256), ty = int(w.y() / 256);
  auto tile = [&](int dx) { return QStringLiteral("%1/11/%2/%3.png").arg(root).arg(tx + dx).arg(ty); };
  ASSERT_TRUE(write_bytes(tile(0), QByteArray("\x89PNG\r\n\x1a\n garbage")));
  ASSERT_TRUE(QImage(100, 80, QImage::Format_RGB32).save(tile(1), "PNG"));
  ASSERT_TRUE(QFile::remove(tile(-1)));
  ASSERT_EQ(::mkfifo(tile(-1).toLocal8Bit().constData(), 0600), 0);  // never opened: it would block

  TCarte carte;
  carte.resize(1000, 700);
  carte.set_tuiles(root);
  carte.centrer({kLat, kLon}, 11);
  const QImage image = grab_loaded(carte);
  EXPECT_FALSE(carte.tuiles_en_attente()) << "a read waits on the FIFO";
  if (carte.tuiles_en_attente()) {
    // A writer lets the reader that waits go, so that the test ends.
    const int fd = ::open(tile(-1).toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  const QString state = carte.etat_tuiles();
  EXPECT_NE(state.indexOf(QStringLiteral("3 tuile(s) illisible(s)")), -1) << state.toStdString();
  const int total = int(carte.vue().visible_tiles().size());
  EXPECT_EQ(carte.tuiles_dessinees(), total - 3);
  EXPECT_TRUE(carte.graticule().empty());
  // Where the corrupt tile would be: the map's own background, not a tile.
  TileColour seen;
  EXPECT_FALSE(tile_of_colour(image.pixel(500 - 40, 350 - 40), seen) && seen.x_mod == tx % 100);
}

}  // namespace
}  // namespace vorn::testing
