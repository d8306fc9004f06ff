#pragma once
// The landing prediction in the exports, the same for the window and for
// vorn-decode: the last position, the landing (once the payload is down) and
// each predicted landing as KML placemarks or GPX waypoints, and the main
// prediction's path as a line (KML) or a route (GPX). Plain C++, no Qt.
#include <optional>
#include <string>
#include <vector>

#include "station/landing_prediction.h"
#include "track/track_export.h"

namespace vorn::station {
class LandingPredictor;
}

namespace track {

struct PredictionExport {
  std::vector<Placemark> marks;  // last position, landing, predicted landings
  std::string path_name;         // Latin-1 ("Trajectoire prévue (descente)"); empty without a path
  std::vector<TrackPoint> path;  // descent, else burst at, else burst now
};

// `day_start`: UTC seconds since 1970 of the day the predictions' from_utc
// counts in (for the path's times; nothing: no times).
PredictionExport prediction_export(const vorn::station::LandingOutlook& outlook,
                                   const std::optional<Placemark>& last_position,
                                   const std::optional<Placemark>& landing,
                                   std::optional<double> day_start = std::nullopt);

// The same for a predictor's `outlook`: its last accepted fix is the last
// position, the landing its phase tracker told (if any) the landing.
PredictionExport prediction_export(const vorn::station::LandingOutlook& outlook,
                                   const vorn::station::LandingPredictor& predictor,
                                   std::optional<double> day_start = std::nullopt);

// The names of the placemarks ("Dernière position", "Atterrissage", and
// "Atterrissage prévu (descente)" ...), Latin-1.
std::string last_position_name();
std::string landing_name();
std::string predicted_landing_name(vorn::station::PredictionKind kind);

// Writes them: waypoints and a route (the GPX writer must hold its track,
// or have no point yet), or a line and placemarks.
void add_prediction(GpxWriter& gpx, const PredictionExport& e);
void add_prediction(KmlWriter& kml, const PredictionExport& e);

}  // namespace track
