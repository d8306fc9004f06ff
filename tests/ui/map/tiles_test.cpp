// Tiles that draw their own z/x/y under the map: each pixel of the picture
// shows the tile Web Mercator puts there, from a folder and from an MBTiles
// file (whose rows are stored from the south: a reader that forgot to flip
// them shows the wrong row, and this test sees it).
#include <gtest/gtest.h>

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cmath>

#include "map_grab.h"
#include "tests/support/generated_tiles.h"

namespace vorn::testing {
namespace {

constexpr double kLat = 45.75, kLon = 4.85;  // the launch point of the tests

std::vector<map::TileKey> lyon_tiles() { return tiles_covering(45.4, 4.2, 46.1, 5.5, 10, 12); }

// An MBTiles file whose rows were written top-down (XYZ), as a careless tool would.
bool write_unflipped_mbtiles(const QString& path, QString& error) {
  if (!write_mbtiles(path, lyon_tiles(), error)) return false;
  const QString c = QStringLiteral("unflip");
  bool ok;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c);
    db.setDatabaseName(path);
    ok = db.open() && QSqlQuery(db).exec(QStringLiteral("UPDATE tiles SET tile_row = (1 << zoom_level) - 1 - tile_row"));
    db.close();
  }
  QSqlDatabase::removeDatabase(c);
  return ok;
}

TEST(MapTiles, EachPixelShowsTheTileWebMercatorPutsThere) {
  struct Case {
    const char* name;
    bool mbtiles;
  };
  for (const Case& c : {Case{"folder", false}, Case{"mbtiles", true}}) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    QString source = dir.filePath(QStringLiteral("tuiles"));
    QString error;
    if (!c.mbtiles) ASSERT_TRUE(write_tile_folder(source, lyon_tiles()));
    else {
      source += QStringLiteral(".mbtiles");
      ASSERT_TRUE(write_mbtiles(source, lyon_tiles(), error)) << error.toStdString();
    }
    TCarte carte;
    carte.resize(1000, 700);
    carte.set_tuiles(source);
    const int zoom = 11;
    carte.centrer({kLat, kLon}, zoom);
    carte.ajouter_point_gga(kLat, kLon);
    carte.ajouter_point_gga(kLat + 0.05, kLon + 0.1);  // the last position, away from the launch
    const QImage image = grab_loaded(carte);
    if (qEnvironmentVariableIsSet("VORN_MAP_SHOTS")) image.save(qEnvironmentVariable("VORN_MAP_SHOTS") + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".png"));
    EXPECT_GT(carte.tuiles_dessinees(), 12);
    EXPECT_TRUE(carte.graticule().empty()) << "tiles cover the view: no graticule";
    EXPECT_NE(carte.etat_tuiles().indexOf(c.mbtiles ? QStringLiteral("MBTiles") : QStringLiteral("dossier")), -1);

    // The launch point, where the view's centre is.
    const auto at = centroid(image, TCarte::kCouleurLancement);
    ASSERT_TRUE(at);
    EXPECT_NEAR(at->x(), 500, 1.0);
    EXPECT_NEAR(at->y(), 350, 1.0);

    // Around it, the tiles: every sampled pixel away from a tile's border and
    // its text has the colour of the tile the formulas give.
    const QPointF world = mercator_pixels(kLat, kLon, zoom);
    const auto last = centroid(image, TCarte::kCouleurPosition);
    ASSERT_TRUE(last);
    int checked = 0, wrong = 0;
    for (int sy = 5; sy < 660; sy += 23)  // above the scale bar and the state line
      for (int sx = 5; sx < 1000; sx += 29) {
        // Away from the markers, their labels and the track between them.
        if (std::hypot(sx - at->x(), sy - at->y()) < 80 || std::hypot(sx - last->x(), sy - last->y()) < 130) continue;
        if (sx > at->x() - 5 && sx < last->x() + 5 && sy < at->y() + 5 && sy > last->y() - 5) continue;
        const double wx = world.x() + (sx + 0.5 - at->x()), wy = world.y() + (sy + 0.5 - at->y());
        const int tx = int(std::floor(wx / 256)), ty = int(std::floor(wy / 256));
        const double fx = wx - tx * 256.0, fy = wy - ty * 256.0;
        if (fx < 3 || fx > 253 || fy < 3 || fy > 253 || (fy > 95 && fy < 160)) continue;
        TileColour seen;
        ASSERT_TRUE(tile_of_colour(image.pixel(sx, sy), seen)) << sx << "," << sy;
        const int expected_row = ty;
        ++checked;
        if (seen.z != zoom || seen.x_mod != tx % 100 || seen.y_mod != expected_row % 100) {
          ++wrong;
          ADD_FAILURE() << "pixel " << sx << "," << sy << " shows tile " << seen.z << "/.." << seen.x_mod << "/.."
                        << seen.y_mod << ", expected " << zoom << "/" << tx << "/" << expected_row;
          if (wrong > 5) return;
        }
      }
    EXPECT_GT(checked, 300);

    // The borders of the launch point's tile, to the pixel.
    const int tx = int(std::floor(world.x() / 256)), ty = int(std::floor(world.y() / 256));
    const double left = at->x() - (world.x() - tx * 256.0), top = at->y() - (world.y() - ty * 256.0);
    auto border = [&](int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == (qRgb(40, 40, 40) & 0xFFFFFF); };
    const int probe_y = int(top) + 40, probe_x = int(left) + 40;
    bool left_found = false, top_found = false;
    for (int d = -1; d <= 1; ++d) {
      left_found = left_found || border(int(std::lround(left)) + d, probe_y);
      top_found = top_found || border(probe_x, int(std::lround(top)) + d);
    }
    EXPECT_TRUE(left_found) << "the tile's left edge at x " << left;
    EXPECT_TRUE(top_found) << "the tile's top edge at y " << top;
  }
}

TEST(MapTiles, AnMbtilesFileWithRowsFromTheTopShowsNoneOfTheView) {
  // Read as TMS, such a file has the view's tiles at the rows of the other
  // hemisphere: the map shows none of them (a reader that does not flip would).
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("xyz.mbtiles"));
  QString error;
  ASSERT_TRUE(write_unflipped_mbtiles(path, error)) << error.toStdString();
  TCarte carte;
  carte.resize(1000, 700);
  carte.set_tuiles(path);
  carte.centrer({kLat, kLon}, 11);
  grab_loaded(carte);
  EXPECT_EQ(carte.tuiles_dessinees(), 0);
  EXPECT_FALSE(carte.graticule().empty());
}

TEST(MapTiles, AViewWithoutItsTilesShowsTheGraticule) {
  // Tiles of zoom 10 to 12 only: at zoom 14 there are none, and none are drawn.
  QTemporaryDir dir;
  ASSERT_TRUE(write_tile_folder(dir.filePath(QStringLiteral("t")), tiles_covering(45.7, 4.8, 45.8, 4.9, 10, 12)));
  TCarte carte;
  carte.resize(1000, 700);
  carte.set_tuiles(dir.filePath(QStringLiteral("t")));
  carte.centrer({kLat, kLon}, 14);
  grab_loaded(carte);
  EXPECT_EQ(carte.tuiles_dessinees(), 0);
  EXPECT_FALSE(carte.graticule().empty());
  carte.centrer({kLat, kLon}, 11);
  grab_loaded(carte);
  EXPECT_GT(carte.tuiles_dessinees(), 0);
  EXPECT_TRUE(carte.graticule().empty());
}

// The map says when the view leaves the tiles' area, from the tiles of the
// view it read: inside it says nothing, on the edge that part of the view has
// none, outside (or at a zoom the tiles lack) that none is here.
TEST(MapTiles, TheMapSaysWhenTheViewLeavesTheTilesArea) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("tuiles"));
  ASSERT_TRUE(write_tile_folder(source, lyon_tiles()));  // 45.4..46.1 N, 4.2..5.5 E, zooms 10 to 12
  TCarte carte;
  carte.resize(800, 600);
  carte.set_tuiles(source);
  struct Case {
    const char* name;
    double lat, lon;
    int zoom;
    TCarte::Couverture cover;
    const char* says;  // in texte_couverture(); "" for nothing
  };
  for (const Case& c : {Case{"inside", kLat, kLon, 11, TCarte::Couverture::Complete, ""},
                        Case{"on the north-east edge", 46.1, 5.5, 11, TCarte::Couverture::Partielle, "en partie hors"},
                        Case{"Paris", 48.85, 2.35, 11, TCarte::Couverture::Aucune, "hors de la zone des tuiles"},
                        Case{"inside, zoomed past the tiles", kLat, kLon, 14, TCarte::Couverture::Aucune, "zoom 14"},
                        Case{"back inside", kLat, kLon, 12, TCarte::Couverture::Complete, ""}}) {
    SCOPED_TRACE(c.name);
    carte.centrer({c.lat, c.lon}, c.zoom);
    grab_loaded(carte);
    EXPECT_EQ(carte.couverture(), c.cover);
    if (*c.says == '\0') EXPECT_TRUE(carte.texte_couverture().isEmpty()) << carte.texte_couverture().toStdString();
    else EXPECT_NE(carte.texte_couverture().indexOf(QString::fromUtf8(c.says)), -1) << carte.texte_couverture().toStdString();
  }
  // Without tiles the graticule says it all.
  TCarte bare;
  bare.resize(800, 600);
  bare.centrer({48.85, 2.35}, 11);
  grab_loaded(bare);
  EXPECT_EQ(bare.couverture(), TCarte::Couverture::SansTuiles);
  EXPECT_TRUE(bare.texte_couverture().isEmpty());
}

}  // namespace
}  // namespace vorn::testing
