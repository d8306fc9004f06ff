// The window's side of the receiving network: the merged stream made at
// start-up when the settings name this station, and the lines of the other
// stations into it.
#include <chrono>

#include "app/TForm1.h"
#include "platform/vcl/widgets/dialogs.h"

namespace vorn {

std::int64_t TForm1::maintenant_utc_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void TForm1::brancher_fusion() {
  const ReglagesFusion r = lire_reglages_fusion();
  if (!r.erreur.empty()) vcl::ShowException(r.erreur);
  if (r.station.empty()) return;
  fusion_ = std::make_unique<FluxFusionne>(r.station, r.fenetre_ms);
}

void TForm1::ligne_reseau(const network::NetLine& l) {
  // Without a network there is no merged stream to take it.
  if (!fusion_) {
    ++lignes_reseau_ignorees_;
    return;
  }
  fusion_->ligne_reseau(l, maintenant_utc_ms());
}

}  // namespace vorn
