// Export of the track that the page "XY" shows, as a GPX or a KML file, with
// each fix's signed position, UTC time and altitude, and the landing
// prediction, the last position and the landing (track/prediction_export.h).
#include <cmath>
#include <fstream>
#include <string>

#include "app/TForm1.h"
#include "text/ansi.h"
#include "text/errors.h"
#include "platform/vcl/widgets/dialogs.h"
#include "station/time_of_day.h"

namespace vorn {
namespace {

bool ends_with_kml(const std::string& s) {
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".kml";
}

}  // namespace

// The trace as track points: from the day of the first, each time of day
// carried past midnight from the one before (a flight across midnight UTC).
std::vector<track::TrackPoint> TForm1::trace_pour_export() const {
  std::vector<track::TrackPoint> points;
  points.reserve(trace_XY.size());
  double day = static_cast<double>(trace_jour0) * station::kSecondsPerDay;
  std::optional<double> previous;
  for (const PointTrace& p : trace_XY) {
    const double time_of_day = p.centis / 100.0;
    if (previous) day = station::midnight_offset(time_of_day, *previous);
    previous = day + time_of_day;
    track::TrackPoint t{p.latitude, p.longitude, std::nullopt, *previous};
    if (p.altitude == p.altitude) t.altitude = static_cast<double>(p.altitude);
    points.push_back(t);
  }
  return points;
}

// A name ending in ".kml" gives KML, any other GPX. A file that cannot be
// written raises the input/output error, shown at the handler boundary.
void TForm1::Exporter_trace_XY() {
  if (trace_XY.empty()) {
    vcl::ShowMessage(vcl::ansi(u8"Aucun point à exporter"));
    return;
  }
  vcl::OpenFileRequest request;
  request.title = "Exporter la trajectoire";
  request.filters = {{"GPX", "*.gpx"}, {"KML", "*.kml"}};
  std::string name = "trajectoire.gpx";
  if (!vcl::SaveFileDialog(request, name) || name.empty()) return;

  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  if (!out) throw vcl::EInOutError("Impossible d'ouvrir \"" + name + "\"");
  const std::vector<track::TrackPoint> points = trace_pour_export();
  // The landing prediction, the last position and the landing go with the
  // track (the path's times count from the day of the last point).
  std::optional<double> day;
  if (points.back().time) day = std::floor(*points.back().time / 86400.0) * 86400.0;
  const track::PredictionExport prevision = vol_->prevision_pour_export(day);
  if (ends_with_kml(name)) {
    track::KmlWriter kml(out, "VORN");
    for (const track::TrackPoint& p : points) kml.point(p);
    track::add_prediction(kml, prevision);
    kml.finish();
  } else {
    track::GpxWriter gpx(out, "vorn-station", "VORN");
    track::add_prediction(gpx, prevision);
    for (const track::TrackPoint& p : points) gpx.point(p);
    gpx.finish();
  }
  out.close();
  if (!out) throw vcl::EInOutError(vcl::ansi(u8"Erreur d'écriture \"") + name + "\"");
  vcl::ShowMessage(std::to_string(trace_XY.size()) + vcl::ansi(u8" points exportés dans ") + name);
}

}  // namespace vorn
