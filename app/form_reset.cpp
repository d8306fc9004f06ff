// The display reset before a new serial connection or a replay.
#include "app/TForm1.h"
#include "decoders/measure_names.h"

namespace vorn {

void TForm1::RAZ_courbes() {
  for (std::size_t i = 0; i < 10; ++i) {
    label_mesure[i]->SetCaption(std::to_string(i + 1) + ": ");
    Label_mesure_resume[i]->SetCaption(measure_name_caption(etat.nom_mesure[i]));
  }
  for (int s = 1; s <= 21; ++s) series(s)->Clear();
  Memo_RX->Clear();
  // The partial line shown in the memo goes with it.
  coupure_.clear();
  memo_montre_ligne_ = false;
  ligne_montree_ = 0;
  Label_nb_trames_GPGGA->SetCaption("nb trames GPGGA:");
  Label_heure_GPS->SetCaption("Heure GPS:");
  Label_Lat->SetCaption("Lat:    ");
  Label_Long->SetCaption("Long: ");
  Label_Altitude->SetCaption("altitude:");
  Label_V_H->SetCaption("V Hor: ");
  Label_V_V->SetCaption("V Vert: ");
  Label_route->SetCaption("Route: ");
  Label_nb_sat->SetCaption("Nb sat: ");
  Label_Lat_UTM->SetCaption("Lat UTM:");
  Label_Long_UTM->SetCaption("Long UTM:");
  Label_nb_trames_APRS->SetCaption("Nb trames APRS: ");
}

}  // namespace vorn
