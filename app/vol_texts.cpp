/*
 * Turns the plain values of a VueVol into the short French texts and the colours that the controls
 * show. The functions keep no state: each builds its answer from its arguments, so they can be
 * called in any order. A missing optional gets a placeholder or drops out of the line. Clock times
 * are folded into one day by texte_utc, and the ages of sources are cut to whole seconds by
 * secondes. Accented literals pass through vcl::ansi because the results are Latin-1.
 */
#include "app/vol_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "station/journal_clock.h"
#include "text/ansi.h"
#include "text/number_text.h"

namespace vorn {

// The enumerator's number is the index, so SourceVol and the array must keep the same order, and a
// new source needs kSourcesVol raised with it.
const VueSource& source_of(const VueVol& v, SourceVol s) { return v.sources[static_cast<std::size_t>(s)]; }
VueSource& source_of(VueVol& v, SourceVol s) { return v.sources[static_cast<std::size_t>(s)]; }

namespace {

// Rounds down, so that an age counts only completed seconds: 12.9 gives "12 s".
std::string secondes(double s) { return vcl::int_text(vcl::round_to_integer(std::floor(s))) + " s"; }

}  // namespace

std::string nom_source(SourceVol s) {
  switch (s) {
    case SourceVol::Telemetry: return "TLM";
    case SourceVol::Gga: return "GPS";
    case SourceVol::Aprs: return "APRS";
    case SourceVol::Link: return "LIAISON";
  }
  // Reached only by a value outside the enumerators; a new source needs its own case above.
  return "";
}

std::string texte_etat_source(SourceVol s, const VueSource& v) {
  const std::string name = nom_source(s);
  switch (v.state) {
    case DataState::Waiting: return name + " --";
    case DataState::Ok: return name + " OK";
    case DataState::Stale: return name + " ANCIEN" + (v.age_s ? " " + secondes(*v.age_s) : std::string());
    case DataState::Lost: return name + " PERDU" + (v.age_s ? " " + secondes(*v.age_s) : std::string());
  }
  return name;
}

std::string texte_details_source(const VueSource& v) {
  std::string t = "T " + vcl::fixed_text(v.expected_interval_s, 1) + " s, " + vcl::int_text(v.accepted_last_minute) +
                  "/min, " + vcl::ansi(u8"manqués ") + vcl::int_text(v.missed) + vcl::ansi(u8", rejetés ") +
                  vcl::int_text(v.rejected);
  // The age is added only in the Ok state, because for Stale and Lost texte_etat_source already
  // puts it in the big text.
  if (v.age_s && v.state == DataState::Ok) t = "il y a " + secondes(*v.age_s) + ", " + t;
  return t;
}

CouleursEtat couleurs_etat(DataState state) {
  switch (state) {
    case DataState::Waiting: return {0xFFFFFF, 0x808080, true};
    case DataState::Ok: return {0x00C000, 0x000000, false};
    case DataState::Stale: return {0xB4B4B4, 0x505050, true};
    case DataState::Lost: return {0xD00000, 0xFFFFFF, true};
  }
  return {0xFFFFFF, 0x000000, true};
}

std::string texte_phase(const VueVol& v) {
  using station::FlightPhase;
  switch (v.phase) {
    case FlightPhase::Unknown: return "phase inconnue";
    case FlightPhase::Pad: return "AU SOL";
    case FlightPhase::Ascent: return vcl::ansi(u8"MONTÉE");
    case FlightPhase::Float: return "PLAFOND";
    case FlightPhase::Descent: return "DESCENTE";
    case FlightPhase::Landed: return vcl::ansi(u8"ATTERRI");
  }
  return "";
}

CouleursEtat couleurs_phase(const VueVol& v) {
  // The phase comes from the fixes: with the GPS lost it is the last phase
  // known, not the balloon's state now.
  const DataState gps = source_of(v, SourceVol::Gga).state;
  if (v.phase == station::FlightPhase::Unknown || gps == DataState::Waiting) return couleurs_etat(DataState::Waiting);
  // A lost GPS takes the grey of Stale, not the red of Lost: the colour says that the phase is
  // old, while the loss itself is told by the source's own tile.
  if (gps == DataState::Stale || gps == DataState::Lost) return couleurs_etat(DataState::Stale);
  return {0xFFFFFF, 0x000000, false};
}

std::string texte_perte(const VueVol& v) {
  std::string t;
  // This order puts the GPS first and differs from that of SourceVol, so it is spelled out instead
  // of looping over the array.
  for (SourceVol s : {SourceVol::Gga, SourceVol::Telemetry, SourceVol::Aprs, SourceVol::Link}) {
    const VueSource& src = source_of(v, s);
    if (src.state != DataState::Lost) continue;
    // The first lost source brings the heading and the later ones a comma, which is why t itself
    // tells whether something was already written.
    t += t.empty() ? vcl::ansi(u8"données perdues: ") : std::string(", ");
    t += nom_source(s);
    if (src.age_s) t += " depuis " + secondes(*src.age_s);
  }
  // Silence is tested apart from the states, so it can stand alone or follow the lost sources
  // after a dash. Its duration is the age of the link, left out when there is none.
  if (v.silence) {
    const VueSource& link = source_of(v, SourceVol::Link);
    t += (t.empty() ? "" : " - ") + std::string("silence radio");
    if (link.age_s) t += " depuis " + secondes(*link.age_s);
  }
  return t;
}

namespace {

// Gives an event's source key the label nom_source uses for the same source; an unknown key comes
// back unchanged. The two lists must be kept in step.
std::string source_text(const std::string& source) {
  if (source == "telemetry") return "TLM";
  if (source == "gga") return "GPS";
  if (source == "aprs") return "APRS";
  if (source == "link") return "LIAISON";
  return source;
}

}  // namespace

int decalage_utc(double utc_s, double journal_s, std::optional<int> avant) {
  // The remainder picks the nearest equivalent within half a day, so midnight between the two
  // clocks does no harm: UTC 10 and journal 86390 differ by -86380, which becomes 20.
  const int d = int(std::lround(std::remainder(utc_s - journal_s, 86400.0)));
  // With 7200 taken so far, a new 7215 keeps 7200, while 7261 replaces it.
  if (avant && std::abs(d - *avant) <= 60) return *avant;
  return d;
}

std::string texte_evenement(const station::FlightEvent& e, int decalage_utc_s) {
  using station::EventKind;
  std::string t;
  // The sum may run past midnight, since texte_utc folds it: journal 86390 with an offset of 7200
  // gives 93590, shown as 01:59:50.
  if (e.utc_seconds) t = texte_utc(e.utc_seconds);
  else if (const auto j = station::journal_clock_seconds(e.journal_time)) t = texte_utc(*j + decalage_utc_s);
  else t = "--:--:--";
  t += ' ';
  switch (e.kind) {
    case EventKind::Stale: t += "ancien " + source_text(e.source); break;
    case EventKind::Lost: t += "perte " + source_text(e.source); break;
    case EventKind::Restored: t += vcl::ansi(u8"rétabli ") + source_text(e.source); break;
    case EventKind::Silence: t += "silence radio"; break;
    case EventKind::Launch: t += vcl::ansi(u8"lâcher"); break;
    case EventKind::Burst: t += vcl::ansi(u8"éclatement"); break;
    case EventKind::Float: t += "plafond"; break;
    case EventKind::Landing: t += vcl::ansi(u8"atterrissage"); break;
    // An alarm's source names a measured value, such as altitude_m, so it is printed as it stands
    // and not through source_text.
    case EventKind::Alarm: t += "alarme " + e.source; break;
  }
  if (e.altitude_m) t += " " + vcl::fixed_text(*e.altitude_m, 0) + " m";
  // The meaning of value depends on the kind: the measured value for an alarm, seconds of age for
  // a stale or lost source. Other kinds do not print it.
  if (e.value && (e.kind == EventKind::Alarm)) t += " (" + vcl::general_text(*e.value, 6) + ")";
  if (e.value && (e.kind == EventKind::Stale || e.kind == EventKind::Lost)) t += " (" + secondes(*e.value) + ")";
  if (!e.detail.empty()) t += " - " + e.detail;
  return t;
}

std::string texte_utc(std::optional<double> s) {
  if (!s) return "--";
  long long t = vcl::round_to_integer(std::floor(*s));
  // In C++ the remainder keeps the sign of the dividend, hence the second step: -3600 stays -3600,
  // then becomes 82800, or 23:00:00.
  t = ((t % 86400) + 86400) % 86400;
  auto two = [](long long n) { return std::string(1, char('0' + n / 10)) + char('0' + n % 10); };
  return two(t / 3600) + ":" + two(t / 60 % 60) + ":" + two(t % 60);
}

std::string texte_valeur(std::optional<double> v, int decimals, const char* unit) {
  // Infinities and NaN are shown like a missing value. The unit must be a real string; an empty
  // one also drops the space before it, as texte_alarme needs.
  if (!v || !std::isfinite(*v)) return "--";
  return vcl::fixed_text(*v, decimals) + (unit[0] != '\0' ? std::string(" ") + unit : std::string());
}

std::string texte_duree(std::optional<double> s) {
  // Written as a negated comparison so that NaN is refused together with negative durations.
  if (!s || !(*s >= 0)) return "--";
  // Rounding comes before the split, so the seconds cannot reach 60. From one hour up the minutes
  // are written even when zero: 3600 gives "1 h 0 min 0 s".
  const long long t = vcl::round_to_integer(*s);
  std::string r;
  if (t >= 3600) r = vcl::int_text(t / 3600) + " h ";
  if (t >= 60) r += vcl::int_text(t / 60 % 60) + " min ";
  return r + vcl::int_text(t % 60) + " s";
}

std::string texte_station(const VueStation& s, long frames_total) {
  std::string t = s.name + (s.own ? " (ici)" : "") + ": ";
  // A negative age, as from a clock set back, is shown as 0 s.
  t += s.age_s ? "il y a " + vcl::int_text(vcl::round_to_integer(std::floor(std::max(0.0, *s.age_s)))) + " s"
               : std::string("rien encore");
  t += ", seule ";
  // Without merged frames the share would be 0/0, so it is shown as "--".
  if (frames_total > 0)
    t += vcl::int_text(vcl::round_to_integer(100.0 * double(s.only_it) / double(frames_total))) + " %";
  else
    t += "--";
  return t + " (" + vcl::int_text(s.only_it) + "/" + vcl::int_text(frames_total) + ")";
}

std::string texte_voiture(const VueVoiture& v) {
  std::string t = v.station + " il y a " + texte_duree(v.age_s);
  // Distance and bearing are shown only together. The modulo comes after the rounding, so 359.6
  // reads 0 and not 360; \xb0 is the Latin-1 degree sign.
  if (v.distance_m && v.bearing_deg)
    t += ", " + vcl::fixed_text(*v.distance_m / 1000, 1) + " km " +
         vcl::int_text(vcl::round_to_integer(*v.bearing_deg) % 360) + "\xb0";
  return t + ", " + v.source;
}

std::string texte_alarme(const VueAlarme& a) {
  std::string t = a.source + " " + texte_valeur(a.value, 1, "");
  std::string range;
  if (a.min) range = "min " + vcl::general_text(*a.min, 6);
  // The comma depends on whether a minimum was written: limits 0 and 30000 give "min 0, max
  // 30000", a maximum alone gives "max 30000".
  if (a.max) range += (range.empty() ? "" : ", ") + std::string("max ") + vcl::general_text(*a.max, 6);
  if (!range.empty()) t += " (" + range + ")";
  t += a.active ? " ALARME" : " ok";
  return t;
}

}  // namespace vorn
