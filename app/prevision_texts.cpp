/*
 * Turns a landing outlook into the French lines shown to the operator. One prediction is taken as
 * the main one, and the headline, the details and the descent law speak of it, while the limits
 * are gathered from all three. The functions keep no state, and most return an empty string when
 * they have nothing to tell; the headline falls back on the outlook's status instead.
 */
#include "app/prevision_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/vol_texts.h"
#include "text/ansi.h"

namespace vorn {
namespace {

// The order of choice must stay that of texte_prevision, or the details would describe another
// prediction than the headline. The pointer leads into `o` and must not outlive it.
const station::LandingPrediction* principale(const station::LandingOutlook& o) {
  if (o.descent) return &*o.descent;
  if (o.burst_now) return &*o.burst_now;
  if (o.burst_at) return &*o.burst_at;
  return nullptr;
}

// The letter carries the sign: a longitude of -5.72101 reads "5.72101 W". Zero counts as N and E.
std::string position(const station::LandingPrediction& p) {
  char b[96];
  std::snprintf(b, sizeof b, "%.5f %c, %.5f %c", std::fabs(p.landing_latitude), p.landing_latitude < 0 ? 'S' : 'N',
                std::fabs(p.landing_longitude), p.landing_longitude < 0 ? 'W' : 'E');
  return b;
}

std::string pose(const station::LandingPrediction& p) {
  const std::string plus_ou_moins = texte_incertitude(p.uncertainty_m);
  // The radius last, so that the text up to the time reads as before.
  return position(p) + " dans " + texte_duree(p.time_to_landing_s) +
         (plus_ou_moins.empty() ? "" : " (" + plus_ou_moins + ")");
}

}  // namespace

std::string texte_incertitude(double metres) {
  // The negated comparison also turns away NaN, which `metres <= 0` would let through.
  if (!(metres > 0)) return {};
  // The units change at 995 because rounding to 10 m would give "1000 m" from there on: 994 reads
  // "990 m", 995 reads "1,0 km".
  char b[48];
  // Kilometres to the hundred metres with a decimal comma; below a kilometre, to 10 m.
  if (metres >= 995) std::snprintf(b, sizeof b, "%.1f km", metres / 1000);
  else std::snprintf(b, sizeof b, "%ld m", std::lround(metres / 10) * 10);
  std::string t = b;
  if (const auto dot = t.find('.'); dot != std::string::npos) t[dot] = ',';
  return vcl::ansi(u8"± ") + t;
}

std::string texte_prevision(const station::LandingOutlook& o) {
  if (o.descent) return vcl::ansi(u8"Posé prévu: ") + pose(*o.descent);
  if (o.burst_now) return vcl::ansi(u8"Éclatement maintenant: posé ") + pose(*o.burst_now);
  if (o.burst_at) return texte_prevision_autre(o);
  return vcl::ansi(u8"Prévision: ") + o.status;
}

std::string texte_prevision_autre(const station::LandingOutlook& o) {
  if (!o.burst_at) return {};
  double top = 0;
  // The burst altitude is the highest point of the predicted path; an empty path would read 0 m.
  for (const station::PredictedPoint& p : o.burst_at->path) top = std::max(top, p.altitude);
  return vcl::ansi(u8"Éclatement à ") + std::to_string(std::lround(top)) + vcl::ansi(u8" m: posé ") +
         pose(*o.burst_at);
}

std::string texte_prevision_details(const station::LandingOutlook& o) {
  const station::LandingPrediction* p = principale(o);
  if (!p) return {};
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f", p->v0_m_s);
  return "vitesse de descente au niveau de la mer: " + std::string(rate) + " m/s" +
         vcl::ansi(p->v0_measured ? u8" (mesurée)" : u8" (configurée)") + vcl::ansi(u8", vents mesurés jusqu'à ") +
         std::to_string(std::lround(p->highest_wind_m)) + " m";
}

std::string texte_prevision_loi(const station::LandingOutlook& o) {
  const station::LandingPrediction* p = principale(o);
  if (!p) return {};
  return p->descent_text + "; " + p->winds_text;
}

std::string texte_prevision_limites(const station::LandingOutlook& o) {
  std::vector<std::string> all;
  // Limits keep the order in which they are first met, and one shared by several predictions is
  // told once.
  for (const auto* p : {&o.descent, &o.burst_now, &o.burst_at})
    if (*p)
      for (const std::string& l : (*p)->limits)
        if (std::find(all.begin(), all.end(), l) == all.end()) all.push_back(l);
  std::string t;
  for (const std::string& l : all) t += (t.empty() ? "" : "; ") + l;
  return t;
}

}  // namespace vorn
