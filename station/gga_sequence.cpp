/*
 * Decodes one GGA sentence and carries it through the fix-group state. parse_gga and project_gga
 * work on the sentence alone. gga_fix_step must then run in stream order, since it reads and
 * changes the shared FixGroup, and every way out of it records how far the sentence got.
 * merged_fix_step wraps it for merged streams, where a fix may arrive late.
 */
#include "station/gga_sequence.h"

#include "gps/flight_path.h"
#include "gps/utm.h"

namespace vorn::station {

GgaSentence parse_gga(std::string_view trame, int debut_GPGGA) {
  GgaSentence g;
  // The decoder writes straight into the emplaced fields. The reset on failure makes their
  // presence the layout result that the step tests.
  if (!gps::gga_decode(trame, debut_GPGGA, g.fields.emplace(), g)) g.fields.reset();
  return g;
}

void project_gga(GgaSentence& g) {
  // The same conditions end gga_fix_step before its projection, so nothing is projected that it
  // would not use.
  if (!g.fields || !g.quality || g.fields->q == '0' || !g.altitude) return;
  // The step projects lat_point_courant and long_point_courant, which it has
  // just set to the signed position.
  g.utm = gps::utm_project(g.signed_latitude, g.signed_longitude);
}

void gga_fix_step(gps::FixGroup& s, const GgaSentence& g, GgaRecord& r, bool projection) {
  // Copied first, because the step reads the quality character from r.fields, not from g.
  if (g.fields) r.fields = *g.fields;
  gga_fix_step(s, g.fields.has_value(), g, g.utm ? &*g.utm : nullptr, r, projection);
}

void gga_fix_step(gps::FixGroup& s, bool layout, const gps::GgaValues& g, const gps::UtmPoint* utm, GgaRecord& r,
                  bool projection) {
  s.nb_trames_GPGGA_recues += 1;
  // Each exit passes here, so r.fix holds the counters and position as they stood when the
  // sequence ended.
  auto finish = [&](GgaEnd end) {
    r.end = end;
    r.fix = s;
  };
  if (!layout) return finish(GgaEnd::Rejected);
  s.nb_trames_GPGGA_conformes += 1;
  if (!g.quality) return finish(GgaEnd::QualityNotANumber);
  r.quality = *g.quality;
  if (r.fields.q == '0') return finish(GgaEnd::NoFix);
  if (r.fields.q == '1') s.nb_trames_GPGGA_valides += 1;

  r.time = g.time;
  r.start_time_taken = gps::elapsed_time_values(s, g.time);
  r.latitude = g.latitude;
  r.signed_latitude = g.signed_latitude;
  s.lat_point_courant = g.signed_latitude;
  r.longitude = g.longitude;
  r.signed_longitude = g.signed_longitude;
  s.long_point_courant = g.signed_longitude;
  // The current point has already moved by now; only the vertical speed and the distances are left
  // undone.
  if (!g.altitude) return finish(GgaEnd::AltitudeNotANumber);

  r.altitude = *g.altitude;
  r.vitesse_verticale = gps::vertical_speed_values(s, g.time, r.altitude);
  if (!projection) return finish(GgaEnd::Complete);
  if (utm) {
    r.utm = *utm;
    gps::store_UTM_values(s, r.utm);
  } else {
    r.utm = gps::calcul_UTM_values(s);
  }
  const gps::UtmDistances d = gps::utm_distance_values(s);
  r.start_point = d.start_point;
  r.distance_du_point_de_depart = d.distance_du_point_de_depart;
  r.distance_point_precedent = d.distance_point_precedent;
  finish(GgaEnd::Complete);
}

void merged_fix_step(gps::FixGroup& s, bool layout, const gps::GgaValues& g, const gps::UtmPoint* utm, GgaRecord& r,
                     bool projection, double& latest) {
  // Times of day: one more than half a day before the latest is the next
  // day's (midnight passed), not a late one.
  const bool fix = layout && g.quality && r.fields.q != '0' && g.altitude;
  // With latest at 50000, a time of 49990 is late, and so is 50000 itself. With latest at 86390, a
  // time of 5 is below 43190 and counts as the next day.
  r.late = fix && latest >= 0 && g.time <= latest && g.time > latest - 43200;
  const double heure = s.heure_point_precedent;
  const double altitude = s.altitude_point_precedent;
  gga_fix_step(s, layout, g, utm, r, projection);
  if (r.late) {
    // Puts back the reference point of the vertical speed, then takes the snapshot in r.fix again,
    // as the step made its own before this.
    s.heure_point_precedent = heure;
    s.altitude_point_precedent = altitude;
    r.vitesse_verticale = 0;
    r.fix = s;
  } else if (fix) {
    latest = g.time;
  }
}

}  // namespace vorn::station
