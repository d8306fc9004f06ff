#pragma once
// The texts of the landing prediction on the page "Vol", from the
// predictor's outlook. Latin-1, as every control's. No Qt here.
#include <string>

#include "station/landing_prediction.h"

namespace vorn {

// "Posé prévu: 45.93254 N, 5.72101 E dans 12 min 5 s (± 1,2 km)" in descent
// (the radius the payload came down inside at three checkpoints in four on
// real flights);
// "Éclatement maintenant: posé 45.93254 N, ... dans 45 min 10 s" in ascent;
// "Prévision: pas assez de vents mesurés" when there is none.
std::string texte_prevision(const station::LandingOutlook& o);
// "± 1,2 km", "± 850 m"; "" for no radius.
std::string texte_incertitude(double metres);
// In ascent, the burst at the set altitude: "Éclatement à 30000 m: posé ... dans 1 h 2 min 5 s"; else "".
std::string texte_prevision_autre(const station::LandingOutlook& o);
// "vitesse de descente au niveau de la mer: 5.0 m/s (configurée), vents mesurés jusqu'à 12300 m"; "" without a prediction.
std::string texte_prevision_details(const station::LandingOutlook& o);
// The main prediction's descent law, how sure, and its winds: "descente v0
// 4.17 m/s x (rho0/rho)^0.56, mesurée sur 900 s (+-4 % au sol); vents:
// montée"; "" without a prediction.
std::string texte_prevision_loi(const station::LandingOutlook& o);
// The limits of the predictions shown, in words, "; " between them.
std::string texte_prevision_limites(const station::LandingOutlook& o);

}  // namespace vorn
