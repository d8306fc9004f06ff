// Export of the track that the XY chart shows, as a GPX or KML file.
//
// The chart keeps longitude and latitude without their signs, and no time or
// altitude: the exported points take the hemisphere signs of the last fix
// (lat_point_courant, long_point_courant), so a flight that crosses the
// equator or the prime meridian is exported on one side of it, and the
// points carry neither time nor altitude. vorn-decode exports the full fixes
// from the journal.
#include <fstream>
#include <string>
#include <vector>

#include "app/TForm1.h"
#include "platform/vcl/text/ansi.h"
#include "platform/vcl/text/errors.h"
#include "platform/vcl/widgets/dialogs.h"
#include "tools/track-export/track_export.h"
#include "xychart/xy_chart.h"

namespace vorn {
namespace {

// The points of the chart's series 0 as track points, with the signs of the
// last fix.
std::vector<track::TrackPoint> points_of_track(const TXYSerie& serie, const gps::FixGroup& fix) {
  const double lat_sign = fix.lat_point_courant < 0 ? -1.0 : 1.0;
  const double lon_sign = fix.long_point_courant < 0 ? -1.0 : 1.0;
  std::vector<track::TrackPoint> points;
  points.reserve(serie.points().size());
  for (const TXYObject& p : serie.points()) points.push_back({lat_sign * p.Y, lon_sign * p.X, {}, {}});
  return points;
}

bool ends_with(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = s[s.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

}  // namespace

// Asks for a file name (".kml" gives KML, anything else GPX) and writes the
// track there. A file that cannot be written raises the input/output error,
// shown by the handler boundary.
void TForm1::Exporter_trace_XY() {
  if (XYChart1 == nullptr || XYChart1->SerieCount() == 0 || XYChart1->Series(0).Count() == 0) {
    vcl::ShowMessage(vcl::ansi(u8"Aucun point à exporter"));
    return;
  }
  std::string name = "trajectoire.gpx";
  if (!vcl::InputQuery("Exporter la trajectoire", "Fichier (.gpx ou .kml):", name) || name.empty()) return;

  const std::vector<track::TrackPoint> points = points_of_track(XYChart1->Series(0), etat);
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  if (!out) throw vcl::EInOutError("Impossible d'ouvrir \"" + name + "\"");
  if (ends_with(name, ".kml")) track::write_kml(out, points, {}, "VORN");
  else track::write_gpx(out, points, "vorn-station", "VORN");
  out.close();
  if (!out) throw vcl::EInOutError(vcl::ansi(u8"Erreur d'écriture \"") + name + "\"");
  vcl::ShowMessage(std::to_string(points.size()) + vcl::ansi(u8" points exportés dans ") + name);
}

}  // namespace vorn
