/*
 * Gathers the predicted landings, the last known position and the real landing into one
 * PredictionExport, then writes it as GPX or KML. The prediction_export that takes a predictor
 * finds the two real places and hands them to the other, which adds the predictions and one path.
 * The add_prediction functions only write the result, so both formats carry the same marks and
 * names.
 */
#include "track/prediction_export.h"

#include <cmath>
#include <cstdio>

#include "station/landing_predictor.h"
#include "text/ansi.h"

namespace track {
namespace {

using vorn::station::LandingPrediction;
using vorn::station::PredictionKind;

// Rounded before it is split, so 59.7 gives "1 min 00 s" and not 60 seconds; 3725 gives "1 h 02
// min 05 s".
std::string duration_text(double seconds) {
  const long s = std::lround(seconds);
  char b[48];
  if (s >= 3600) std::snprintf(b, sizeof b, "%ld h %02ld min %02ld s", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(b, sizeof b, "%ld min %02ld s", s / 60, s % 60);
  return b;
}

// Parts without content are left out together with their separator; an uncertainty of 0 counts as
// none.
std::string description_of(const LandingPrediction& p) {
  char b[160];
  std::snprintf(b, sizeof b, "%s, v0 %.1f m/s", duration_text(p.time_to_landing_s).c_str(), p.v0_m_s);
  std::string s = vcl::ansi(u8"posé dans ") + b + (p.v0_measured ? vcl::ansi(u8" (mesurée)") : vcl::ansi(u8" (configurée)"));
  if (!p.descent_text.empty()) s += "; " + p.descent_text;
  if (!p.winds_text.empty()) s += "; " + p.winds_text;
  if (p.uncertainty_m > 0) {
    std::snprintf(b, sizeof b, "%.0f m", p.uncertainty_m);
    s += vcl::ansi(u8"; incertitude ") + b + vcl::ansi(u8" (rayon: sur des vols réels, trois posés sur quatre dedans)");
  }
  for (const std::string& limit : p.limits) s += "; " + limit;
  return s;
}

}  // namespace

std::string last_position_name() { return vcl::ansi(u8"Dernière position"); }
std::string landing_name() { return "Atterrissage"; }

std::string predicted_landing_name(PredictionKind kind) {
  switch (kind) {
    case PredictionKind::Descent: return vcl::ansi(u8"Atterrissage prévu (descente)");
    case PredictionKind::BurstNow: return vcl::ansi(u8"Atterrissage prévu (éclatement maintenant)");
    case PredictionKind::BurstAt: return vcl::ansi(u8"Atterrissage prévu (éclatement au plafond réglé)");
  }
  // Reached only by a value outside the enumeration.
  return "";
}

PredictionExport prediction_export(const vorn::station::LandingOutlook& outlook,
                                   const std::optional<Placemark>& last_position,
                                   const std::optional<Placemark>& landing, std::optional<double> day_start) {
  PredictionExport e;
  if (last_position) e.marks.push_back(*last_position);
  if (landing) e.marks.push_back(*landing);
  const LandingPrediction* main = nullptr;
  // The order matters twice: it is that of the marks, and the first prediction present gives the
  // path. The descent thus comes before both burst cases.
  for (const auto* p : {&outlook.descent, &outlook.burst_at, &outlook.burst_now}) {
    if (!*p) continue;
    const LandingPrediction& q = **p;
    e.marks.push_back({predicted_landing_name(q.kind), description_of(q), q.landing_latitude, q.landing_longitude,
                       std::nullopt});
    if (!main) main = &q;
  }
  if (main) {
    e.path_name = vcl::ansi(u8"Trajectoire prévue");
    for (const auto& pt : main->path) {
      TrackPoint t{pt.latitude, pt.longitude, pt.altitude, std::nullopt};
      // from_utc and the point's seconds are added to the start of the day. Without day_start the
      // points carry no time.
      if (day_start) t.time = *day_start + main->from_utc + pt.seconds;
      e.path.push_back(t);
    }
  }
  return e;
}

void add_prediction(GpxWriter& gpx, const PredictionExport& e) {
  for (const Placemark& m : e.marks) gpx.waypoint(m);
  if (!e.path.empty()) gpx.route(e.path_name, e.path);
}

void add_prediction(KmlWriter& kml, const PredictionExport& e) {
  if (!e.path.empty()) {
    // Ends a line that may be under way, so that the predicted points do not continue it. The name
    // is set before the first point.
    kml.end_line();
    kml.set_next_line_name(e.path_name);
    for (const TrackPoint& p : e.path) kml.point(p);
    kml.end_line();
  }
  for (const Placemark& m : e.marks) kml.placemark(m);
}

PredictionExport prediction_export(const vorn::station::LandingOutlook& outlook,
                                   const vorn::station::LandingPredictor& predictor, std::optional<double> day_start) {
  using vorn::station::EventKind;
  std::optional<Placemark> last, landing;
  if (const auto& f = predictor.last_fix())
    last = Placemark{last_position_name(), f->journal_time, f->latitude, f->longitude, f->altitude};
  // A later landing event replaces an earlier one; events without a position are passed over.
  for (const vorn::station::FlightEvent& e : predictor.phase_tracker().events())
    if (e.kind == EventKind::Landing && e.latitude && e.longitude)
      landing = Placemark{landing_name(), e.journal_time, *e.latitude, *e.longitude, e.altitude_m};
  return prediction_export(outlook, last, landing, day_start);
}

}  // namespace track
