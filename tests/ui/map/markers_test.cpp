// The track and the markers land where Web Mercator puts them, to the
// pixel: each is found in the picture by its colour and compared with the
// formulas, from the launch point (the view's centre) on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "map_grab.h"
#include "tests/support/generated_tiles.h"

namespace vorn::testing {
namespace {

constexpr double kLat = 45.75, kLon = 4.85;
constexpr int kZoom = 11;

// Where the formulas put a position, from the launch point's pixel.
QPointF expected(QPointF launch_px, double lat, double lon) {
  return launch_px + (mercator_pixels(lat, lon, kZoom) - mercator_pixels(kLat, kLon, kZoom));
}

double to_segment(QPointF p, QPointF a, QPointF b) {
  const QPointF d = b - a;
  const double l2 = QPointF::dotProduct(d, d);
  const double t = l2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / l2, 0.0, 1.0) : 0;
  const QPointF q = a + t * d - p;
  return std::hypot(q.x(), q.y());
}

vorn::station::LandingPrediction landing(double lat, double lon) {
  vorn::station::LandingPrediction p;
  p.kind = vorn::station::PredictionKind::Descent;
  p.landing_latitude = lat;
  p.landing_longitude = lon;
  p.time_to_landing_s = 600;
  for (int i = 0; i <= 10; ++i)
    p.path.push_back({kLat + 0.08 + (lat - kLat - 0.08) * i / 10, kLon - 0.1 + (lon - kLon + 0.1) * i / 10,
                      10000.0 - 1000 * i, 60.0 * i});
  return p;
}

class MapMarkersTest : public ::testing::TestWithParam<bool> {};  // with tiles under them, or over the graticule

TEST_P(MapMarkersTest, TrackAndMarkersLandWhereWebMercatorPutsThem) {
  QTemporaryDir dir;
  TCarte carte;
  carte.resize(1000, 700);
  if (GetParam()) {
    ASSERT_TRUE(write_tile_folder(dir.filePath(QStringLiteral("t")), tiles_covering(45.4, 4.2, 46.1, 5.5, 11, 11)));
    carte.set_tuiles(dir.filePath(QStringLiteral("t")));
  }
  carte.centrer({kLat, kLon}, kZoom);
  // A climb that drifts east then turns north-west: 400 fixes.
  std::vector<std::pair<double, double>> track;
  for (int i = 0; i < 400; ++i) {
    const double a = i / 400.0;
    track.push_back({kLat + 0.12 * a * a, kLon + 0.25 * std::sin(a * 2.5)});
  }
  for (auto [lat, lon] : track) carte.ajouter_point_gga(lat, lon);
  // APRS positions come as markers of their own, and do not move the last position of the GGA track.
  const double landing_lat = kLat - 0.06, landing_lon = kLon + 0.3;
  vorn::station::LandingOutlook outlook;
  outlook.descent = landing(landing_lat, landing_lon);
  carte.set_prevision(outlook);
  const double station_lat = kLat - 0.08, station_lon = kLon - 0.2;
  carte.set_station(map::LatLon{station_lat, station_lon});
  const QImage image = grab_loaded(carte);
  if (qEnvironmentVariableIsSet("VORN_MAP_SHOTS"))
    image.save(qEnvironmentVariable("VORN_MAP_SHOTS") + (GetParam() ? QStringLiteral("/markers-tiles.png") : QStringLiteral("/markers.png")));

  const auto launch = centroid(image, TCarte::kCouleurLancement);
  ASSERT_TRUE(launch);
  EXPECT_NEAR(launch->x(), 500, 1.0) << "the view's centre";
  EXPECT_NEAR(launch->y(), 350, 1.0);
  struct Marker {
    const char* name;
    QRgb colour;
    double lat, lon;
  };
  for (const Marker& m : {Marker{"last position", TCarte::kCouleurPosition, track.back().first, track.back().second},
                          Marker{"landing", TCarte::kCouleurAtterrissage, landing_lat, landing_lon},
                          Marker{"station", TCarte::kCouleurStation, station_lat, station_lon}}) {
    SCOPED_TRACE(m.name);
    const auto at = centroid(image, m.colour);
    ASSERT_TRUE(at);
    const QPointF want = expected(*launch, m.lat, m.lon);
    EXPECT_NEAR(at->x(), want.x(), 1.0);
    EXPECT_NEAR(at->y(), want.y(), 1.0);
  }

  // Every pixel of the track's colour lies within a pixel of the line
  // through the fixes (a line of 2 pixels: its pixels' centres within 1.5).
  std::vector<QPointF> line;
  for (auto [lat, lon] : track) line.push_back(expected(*launch, lat, lon));
  const auto drawn = pixels_of(image, TCarte::kCouleurTrace);
  ASSERT_GT(drawn.size(), 300u);
  int far = 0;
  for (const Pixel& p : drawn) {
    const QPointF c(p.x + 0.5, p.y + 0.5);
    double best = 1e9;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) best = std::min(best, to_segment(c, line[i], line[i + 1]));
    if (best > 1.5) ++far;
  }
  EXPECT_EQ(far, 0) << "track pixels off the fixes' line";
  // And the line is there: most fixes have a pixel of it within a pixel and a half.
  int seen = 0;
  for (const QPointF& f : line) {
    bool near = false;
    for (const Pixel& p : drawn)
      if (std::hypot(p.x + 0.5 - f.x(), p.y + 0.5 - f.y()) <= 1.5) {
        near = true;
        break;
      }
    seen += near;
  }
  EXPECT_GT(seen, int(line.size()) * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(OverTilesAndGraticule, MapMarkersTest, ::testing::Bool());

// The circle of the prediction's uncertainty: round the predicted landing,
// its radius the metres Web Mercator gives there; none without a radius.
TEST(MapUncertainty, TheCircleAroundTheLandingHasTheRadiusOfTheUncertainty) {
  TCarte carte;
  carte.resize(1000, 700);
  carte.centrer({kLat, kLon}, kZoom);
  const double lat = kLat - 0.02, lon = kLon + 0.05, radius_m = 3000;
  vorn::station::LandingOutlook outlook;
  outlook.descent = landing(lat, lon);
  carte.set_prevision(outlook);
  EXPECT_TRUE(pixels_of(grab_loaded(carte), TCarte::kCouleurIncertitude).empty()) << "no radius, no circle";

  outlook.descent->uncertainty_m = radius_m;
  carte.set_prevision(outlook);
  const QImage image = grab_loaded(carte);
  const QPointF centre(500, 350);  // the view's centre, (kLat, kLon)
  const QPointF at = expected(centre, lat, lon);
  const double want = at.y() - expected(centre, lat + radius_m / 6371008.8 * 180 / std::numbers::pi, lon).y();
  ASSERT_GT(want, 40) << "a circle of some size at this zoom";
  const auto drawn = pixels_of(image, TCarte::kCouleurIncertitude);
  ASSERT_FALSE(drawn.empty());
  int off = 0;
  std::vector<bool> sectors(12, false);
  for (const Pixel& p : drawn) {
    const double dx = p.x + 0.5 - at.x(), dy = p.y + 0.5 - at.y();
    if (std::fabs(std::hypot(dx, dy) - want) > 2.0) ++off;
    sectors[std::size_t((std::atan2(dy, dx) + std::numbers::pi) / (2 * std::numbers::pi) * 12) % 12] = true;
  }
  EXPECT_EQ(off, 0) << "pixels of the circle's colour off its radius of " << want << " px";
  EXPECT_EQ(std::count(sectors.begin(), sectors.end(), true), 12) << "all the way round";
}

TEST(MapGraticule, NoTilesGivesMeridiansAndParallelsWhereTheirDegreesAre) {
  TCarte carte;
  carte.resize(1000, 700);
  carte.centrer({kLat, kLon}, kZoom);
  carte.ajouter_point_gga(kLat, kLon);
  carte.ajouter_point_gga(kLat + 0.1, kLon + 0.1);
  const QImage image = grab_loaded(carte);
  EXPECT_EQ(carte.tuiles_dessinees(), 0);
  EXPECT_NE(carte.etat_tuiles().indexOf(QStringLiteral("pas de tuiles")), -1);
  const auto launch = centroid(image, TCarte::kCouleurLancement);
  ASSERT_TRUE(launch);
  int meridians = 0, parallels = 0;
  for (const TCarte::LigneGraticule& l : carte.graticule()) {
    SCOPED_TRACE(l.texte.toStdString());
    const QPointF at = l.meridien ? expected(*launch, kLat, l.degres) : expected(*launch, l.degres, kLon);
    EXPECT_NEAR(l.pixel, l.meridien ? at.x() : at.y(), 1.0);
    // The line is drawn there: a pixel of its colour on it, within a pixel.
    bool drawn = false;
    for (int d = -1; d <= 1 && !drawn; ++d) {
      const int x = l.meridien ? int(std::floor(at.x())) + d : 600, y = l.meridien ? 600 : int(std::floor(at.y())) + d;
      if (x >= 0 && x < 1000 && y >= 0 && y < 700) drawn = (image.pixel(x, y) & 0xFFFFFF) == (qRgb(150, 150, 170) & 0xFFFFFF);
    }
    EXPECT_TRUE(drawn);
    (l.meridien ? meridians : parallels)++;
  }
  EXPECT_GE(meridians, 3);
  EXPECT_GE(parallels, 2);
  // At zoom 11 a degree of longitude is 1456 pixels: a line every 0.1 degree.
  std::vector<QString> texts;
  for (const auto& l : carte.graticule()) texts.push_back(l.texte);
  EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("4.8°E")), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("45.8°N")), texts.end());
}

}  // namespace
}  // namespace vorn::testing
