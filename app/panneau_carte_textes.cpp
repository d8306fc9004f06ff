/*
 * Turns the panel's input into its French lines and geo: URIs, keeping no state between calls.
 * textes_panneau() builds two independent blocks, each with a title, two notations of the
 * coordinates and, when the station's position is known, the range from it. A block without its
 * data shrinks to one line and leaves its URI empty. texte_a_copier() then joins the result into
 * plain text.
 */
#include "app/panneau_carte_textes.h"

#include <cmath>
#include <cstdio>

#include "geo/compass.h"
#include "geo/coordinate_text.h"
#include "geo/geodesy.h"
#include "geo/relative_bearing.h"
#include "app/vol_texts.h"

namespace vorn {
namespace {

// Brings its own leading space, so a title without an age stands unchanged; a negative age shows
// as zero.
std::string age(std::optional<double> s) {
  if (!s) return {};
  return " (il y a " + texte_duree(std::max(0.0, *s)) + ")";
}

// Which side of the car: within 10 degrees of its nose it is ahead, within
// 10 of its tail behind.
std::string cote(double relative) {
  // Rounded before the limits are tested: 10.4 becomes 10 and is ahead, 10.6 becomes 11 and names
  // a side. Positive is to the right, so -45 gives 45° à gauche.
  const long r = std::lround(std::fabs(relative));
  if (r <= 10) return "devant";
  if (r >= 170) return "derrière";
  return std::to_string(r) + (relative > 0 ? "° à droite" : "° à gauche");
}

void coordonnees(std::vector<std::string>& lines, const PointPanneau& p) {
  lines.push_back(geo::decimal_degrees_text(p.latitude, p.longitude));
  lines.push_back(geo::degrees_minutes_text(p.latitude, p.longitude));
}

}  // namespace

std::string texte_distance_cap(const PointPanneau& a, const PointPanneau& b, std::optional<double> cap_deg) {
  const auto g = geo::geodesic_inverse(a.latitude, a.longitude, b.latitude, b.longitude);
  // Without a geodesic solution the text is empty, and the callers' line keeps only its label.
  if (!g) return {};
  char t[64];
  // The modulo follows the rounding: 359.7 rounds to 360 and is shown as 0.
  std::snprintf(t, sizeof t, "%.2f km, %ld\u00b0 %s", g->distance_m / 1000, std::lround(g->initial_bearing_deg) % 360,
                std::string(geo::compass_point(g->initial_bearing_deg)).c_str());
  std::string s = t;
  // At zero distance there is no direction to the target, so no side is given.
  if (cap_deg && g->distance_m > 0) s += ", " + cote(geo::relative_bearing_deg(g->initial_bearing_deg, *cap_deg));
  return s;
}

TextesPanneau textes_panneau(const EntreePanneau& e) {
  TextesPanneau t;
  if (e.position) {
    t.position.push_back("Dernière position" + age(e.age_position_s));
    coordonnees(t.position, *e.position);
    if (e.station) t.position.push_back("depuis la station: " + texte_distance_cap(*e.station, *e.position, e.cap_deg));
    t.geo_position = geo::geo_uri(e.position->latitude, e.position->longitude);
  } else {
    t.position.push_back("Dernière position: aucune");
  }

  if (const station::LandingPrediction* p = e.prevision) {
    const PointPanneau at{p->landing_latitude, p->landing_longitude};
    std::string title = "Atterrissage prévu";
    if (p->kind == station::PredictionKind::BurstAt) title += " (éclatement à l'altitude réglée)";
    if (p->kind == station::PredictionKind::BurstNow) title += " (éclatement maintenant)";
    // The time to landing runs from the fix the prediction starts at.
    const double reste = p->time_to_landing_s - e.age_prevision_s.value_or(0);
    // With 1800 s to landing and a fix 300 s old, 1500 s remain; at an age of 2000 s the rest is
    // -200 and the title says the landing was 200 s ago. A missing age counts as zero.
    title += reste > 0 ? " dans " + texte_duree(reste) : " il y a " + texte_duree(-reste);
    t.atterrissage.push_back(title);
    coordonnees(t.atterrissage, at);
    if (e.station) t.atterrissage.push_back("depuis la station: " + texte_distance_cap(*e.station, at, e.cap_deg));
    if (e.age_prevision_s) t.atterrissage.push_back("prévision faite il y a " + texte_duree(std::max(0.0, *e.age_prevision_s)));
    t.geo_atterrissage = geo::geo_uri(at.latitude, at.longitude);
  } else {
    // The caller's reason takes the place of the general wording when there is one.
    t.atterrissage.push_back("Atterrissage prévu: " + (e.etat_prevision.empty() ? std::string("aucune prévision")
                                                                                : e.etat_prevision));
  }
  return t;
}

// Each line ends with a newline, the last one too; a URI gets its labelled line only when it
// exists.
std::string texte_a_copier(const TextesPanneau& t) {
  std::string s;
  for (const auto* block : {&t.position, &t.atterrissage})
    for (const std::string& l : *block) s += l + "\n";
  if (!t.geo_position.empty()) s += "position: " + t.geo_position + "\n";
  if (!t.geo_atterrissage.empty()) s += "atterrissage: " + t.geo_atterrissage + "\n";
  return s;
}

}  // namespace vorn
