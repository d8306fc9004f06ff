// The page "Vol"'s events in the window: the events file beside the journal
// (not during a replay), the sound and the voice.
#include "app/TForm1.h"
#include "station/flight_events.h"

namespace vorn {

void TForm1::evenement_vol(const station::FlightEvent& e) {
  using station::EventKind;
  if (!session_rejoue_ && !journal.name().empty()) {
    fichier_evenements.ouvrir(journal.name());  // the journal's current name (it may have moved on)
    fichier_evenements.event(e);
  }
  // One sound when a loss or a silence starts (the trackers tell each episode
  // once), again every minute until acknowledged; an alarm on a value sounds
  // when its tracker asks (the page's OnAlarmeValeur: at once, then every minute).
  if (e.kind == EventKind::Lost || e.kind == EventKind::Silence) alarme_->jouer();
  annonces_->evenement(e);
}

}  // namespace vorn
