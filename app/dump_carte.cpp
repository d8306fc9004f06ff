// The map part of the dump: what the page "Carte" shows, in counts and
// positions (its pixels are the screen tests' business).
#include <algorithm>
#include <cmath>

#include "app/display_dump.h"
#include "app/json_stream.h"
#include "app/panneau_carte_textes.h"
#include "mapview/carte.h"

namespace vorn {
namespace {

// Degrees to the microdegree (a decimetre): the centre comes back through
// the projection, whose last bits say nothing.
void position(JsonStream& o, const std::optional<map::LatLon>& p) {
  // An absent position is written as null instead of an empty array, so the member's key stays in
  // the dump and a reader can tell "no position" from coordinates.
  if (!p) {
    o.null();
    return;
  }
  // Latitude comes first, then longitude. Each is scaled, rounded and scaled back, so 48.85661349
  // is written as 48.856613.
  o.begin_array();
  o.number(std::round(p->latitude * 1e6) / 1e6);
  o.number(std::round(p->longitude * 1e6) / 1e6);
  o.end_array();
}

const char* position_state(TCarte::EtatPosition e) {
  switch (e) {
    case TCarte::EtatPosition::Courante: return "courante";
    case TCarte::EtatPosition::Ancienne: return "ancienne";
    case TCarte::EtatPosition::Perdue: return "perdue";
  }
  // Reached only by a value outside the three cases above; the caller then writes an empty string.
  return "";
}

// The extent of the track drawn (GGA and APRS), to the microdegree.
void bbox(JsonStream& o, const TCarte& c) {
  // Starts from the GGA bounds and then takes in the APRS ones, so either track alone is enough to
  // give an extent.
  std::optional<map::MercatorTrack::Bounds> b = c.trace_gga().bounds();
  if (const auto a = c.trace_aprs().bounds()) {
    // With no GGA bounds the APRS ones are taken whole. Otherwise the two are merged: items 0 and
    // 1 are the minima, 2 and 3 the maxima, so [1, 2, 3, 4] with [0, 3, 5, 4] gives [0, 2, 5, 4].
    if (!b) b = a;
    else b = map::MercatorTrack::Bounds{std::min((*b)[0], (*a)[0]), std::min((*b)[1], (*a)[1]),
                                        std::max((*b)[2], (*a)[2]), std::max((*b)[3], (*a)[3])};
  }
  if (!b) return o.null();
  o.begin_array();
  for (double v : *b) o.number(std::round(v * 1e6) / 1e6);
  o.end_array();
}

// A URI, or null when there is none.
void uri(JsonStream& o, const std::string& u) {
  if (u.empty()) return o.null();
  o.latin1(u);
}

// The chase cars as the map draws them: name, position, age.
void voitures(JsonStream& out, const TCarte& c) {
  out.begin_array();
  // One object for each car, in the map's own order; with no car the array is written empty. The
  // age is kept to a tenth of a second, so 12.34 becomes 12.3.
  for (const TCarte::Voiture& v : c.voitures())
    write_members(out, {
                           {"station", [&](JsonStream& o) { o.latin1(v.nom.toLatin1().toStdString()); }},
                           {"latitude", [&](JsonStream& o) { o.number(std::round(v.position.latitude * 1e6) / 1e6); }},
                           {"longitude", [&](JsonStream& o) { o.number(std::round(v.position.longitude * 1e6) / 1e6); }},
                           {"age_s", [&](JsonStream& o) { o.number(std::round(v.age_s * 10) / 10); }},
                       });
  out.end_array();
}

}  // namespace

// Builds a list of names, each with the function that writes its value, then hands the list to
// write_members. The functions capture the map and the local pointer by reference, so they must
// all have run before this function returns.
void write_carte_dump(const TCarte& c, const TextesPanneau* panneau, JsonStream& out) {
  // Null when there is no main prediction; the three members that use it each test it and write
  // null, so their keys stay present.
  const station::LandingPrediction* landing = c.prevision_principale();
  std::vector<JsonMember> members = {
                         {"points_gga", [&](JsonStream& o) { o.integer((long long)c.trace_gga().size()); }},
                         {"points_aprs", [&](JsonStream& o) { o.integer((long long)c.trace_aprs().size()); }},
                         {"trace_bbox", [&](JsonStream& o) { bbox(o, c); }},
                         {"autres_emetteurs", [&](JsonStream& o) { o.integer((long long)c.autres().size()); }},
                         {"voitures", [&](JsonStream& o) { voitures(o, c); }},
                         {"centre", [&](JsonStream& o) { position(o, c.centre()); }},
                         {"zoom", [&](JsonStream& o) { o.integer(c.vue().zoom()); }},
                         {"suivi", [&](JsonStream& o) { o.boolean(c.suivi()); }},
                         {"tuiles", [&](JsonStream& o) { o.latin1(c.etat_tuiles().toLatin1().toStdString()); }},
                         {"lancement", [&](JsonStream& o) { position(o, c.lancement()); }},
                         {"derniere_position", [&](JsonStream& o) { position(o, c.derniere_position()); }},
                         {"etat_position", [&](JsonStream& o) { o.latin1(position_state(c.etat_position())); }},
                         {"station", [&](JsonStream& o) { position(o, c.station()); }},
                         {"prevision",
                          [&](JsonStream& o) {
                            if (!landing) return o.null();
                            o.latin1(station::prediction_kind_name(landing->kind));
                          }},
                         {"uncertainty_m",
                          [&](JsonStream& o) {
                            if (!landing) return o.null();
                            // Whole metres: 1234.6 is written as 1235.
                            o.number(std::round(landing->uncertainty_m));
                          }},
                         {"atterrissage",
                          [&](JsonStream& o) {
                            // Without a prediction an empty optional goes through position(),
                            // which writes the null.
                            position(o, landing ? std::optional<map::LatLon>(map::LatLon{landing->landing_latitude,
                                                                                         landing->landing_longitude})
                                                : std::nullopt);
                          }},
                     };
  // Without a panel these three members are left out altogether, unlike the ones above, which stay
  // as null. With a panel, an empty URI is written as null.
  if (panneau) {
    members.emplace_back("panneau", [panneau](JsonStream& o) {
      // One flat array: the position lines first, then the landing lines, with nothing to mark
      // where one block ends.
      o.begin_array();
      // The texts are UTF-8; the dump's strings are Latin-1 bytes.
      for (const auto* block : {&panneau->position, &panneau->atterrissage})
        for (const std::string& l : *block) o.latin1(QString::fromStdString(l).toLatin1().toStdString());
      o.end_array();
    });
    members.emplace_back("geo_atterrissage", [panneau](JsonStream& o) { uri(o, panneau->geo_atterrissage); });
    members.emplace_back("geo_position", [panneau](JsonStream& o) { uri(o, panneau->geo_position); });
  }
  write_members(out, std::move(members));
}

}  // namespace vorn
