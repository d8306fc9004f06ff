// The page "Vol"'s events in the window: the events file beside the journal
// (not during a replay), the sound and the voice.
#include "app/TForm1.h"
#include "app/voice.h"
#include "station/flight_events.h"

namespace vorn {
namespace {

// A source as the voice says it.
std::string spoken(const std::string& source) {
  if (source == "telemetry") return "de télémesure";
  if (source == "gga") return "GPS";
  if (source == "aprs") return "APRS";
  if (source == "link") return "de la liaison";
  return source;
}

}  // namespace

void TForm1::evenement_vol(const station::FlightEvent& e) {
  using station::EventKind;
  if (!session_rejoue_ && !journal.name().empty()) {
    fichier_evenements.ouvrir(journal.name());  // the journal's current name (it may have moved on)
    fichier_evenements.event(e);
  }
  // One sound when a loss or a silence starts (the trackers tell each episode
  // once), again every minute until acknowledged; an alarm on a value sounds
  // when its tracker asks (the page's OnAlarmeValeur: at once, then every minute).
  if (e.kind == EventKind::Lost || e.kind == EventKind::Silence) jouer_alarme();
  switch (e.kind) {
    case EventKind::Lost: voix->dire("données " + spoken(e.source) + " perdues"); break;
    case EventKind::Restored: voix->dire("données " + spoken(e.source) + " rétablies"); break;
    case EventKind::Launch: voix->dire("lâcher"); break;
    case EventKind::Burst: voix->dire("éclatement"); break;
    case EventKind::Float: voix->dire("plafond"); break;
    case EventKind::Landing: voix->dire("atterrissage"); break;
    case EventKind::Alarm: voix->dire("alarme " + e.source); break;
    case EventKind::Stale:
    case EventKind::Silence: break;
  }
}

}  // namespace vorn
