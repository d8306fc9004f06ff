#pragma once
// The texts and colours of the page "Vol", from its view model: one place
// that says how a state looks, so that the page, the status panel and the
// voice read-outs never disagree. Texts are Latin-1 (as every control's).
// No Qt here.
#include <cstdint>
#include <optional>
#include <string>

#include "app/vol_view.h"

namespace vorn {

// A colour as 0xRRGGBB.
struct CouleursEtat {
  std::uint32_t fond;
  std::uint32_t texte;
  bool grise;  // the value is old: shown greyed, never as current
  friend bool operator==(const CouleursEtat&, const CouleursEtat&) = default;
};

// "TLM", "GPS", "APRS", "LIAISON".
std::string nom_source(SourceVol s);
// The big text of a source's tile: "GPS OK", "GPS ANCIEN 12 s", "GPS PERDU 42 s", "GPS --".
std::string texte_etat_source(SourceVol s, const VueSource& v);
// The small line under it: interval, frames of the last minute, missed, rejected.
std::string texte_details_source(const VueSource& v);
CouleursEtat couleurs_etat(DataState state);

// "AU SOL", "MONTEE", ... (with its accents); "phase inconnue" before the first fix.
std::string texte_phase(const VueVol& v);
CouleursEtat couleurs_phase(const VueVol& v);

// "données perdues: GPS depuis 42 s, TLM depuis 40 s"; "silence radio depuis 35 s" is added
// when no byte at all comes; "" when nothing is lost.
std::string texte_perte(const VueVol& v);

// One row of the events list, in UTC: "12:34:56 perte GPS (30 s)". The time
// is the fix's own UTC where the event has one, else the journal's time plus
// `decalage_utc_s` (UTC minus the journal's clock).
std::string texte_evenement(const station::FlightEvent& e, int decalage_utc_s);
// UTC minus the journal's clock, in whole seconds within [-12 h, 12 h], from a
// fix's UTC and its line's journal time (seconds of the day). `avant`, the
// offset taken so far, stays while the new one is within a minute of it: the
// delay of each line from the TNC does not move the events' times.
int decalage_utc(double utc_s, double journal_s, std::optional<int> avant);

// The summary and range lines ("Altitude max: 30512 m à 11:02:13").
std::string texte_utc(std::optional<double> seconds_of_day);  // "hh:mm:ss", "--" when empty
std::string texte_valeur(std::optional<double> v, int decimals, const char* unit);  // "--" when empty
std::string texte_duree(std::optional<double> seconds);  // "1 h 02 min 05 s"

// An alarm row: "altitude_m 31020 (max 30000) ALARME".
std::string texte_alarme(const VueAlarme& a);

// A station row: "voiture: il y a 3 s, seule 12 % (45/380)" — the age of its
// last line, and the share of the merged stream's frames only it heard.
std::string texte_station(const VueStation& s, long frames_total);

// A row of another station's own position: "voiture1 il y a 12 s, 3.4 km
// 245°, gpsd" (Latin-1), the distance and bearing from this station when
// its own position is known.
std::string texte_voiture(const VueVoiture& v);

}  // namespace vorn
