// The page "Vol" at each connection and replay, and the trackers' events
// into the page, the events file, the sound and the voice.
#include "app/TForm1.h"
#include "app/utc_chart.h"
#include "app/voice.h"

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

class TForm1::PuitsEvenements : public station::EventSink {
 public:
  explicit PuitsEvenements(TForm1& f) : f_(f) {}
  void event(const station::FlightEvent& e) override { f_.evenement_vol(e); }

 private:
  TForm1& f_;
};

void TForm1::debut_session_vol(station::SessionStart s) {
  // The trackers start afresh at each connection and replay: so does the page.
  session_rejoue_ = s == station::SessionStart::Replay;
  vue_vol_ = VueVol{};
  Chart_vol_altitude->vider();
  Chart_vol_vitesse->vider();
  alarme_a_acquitter_ = false;
  repetition_alarme.stop();
  // A replay writes no events file; a connection writes beside its journal.
  fichier_evenements.fermer();
  afficher_vol(vue_vol_);
}

station::EventSink& TForm1::evenements_vol() {
  if (!puits_evenements_) puits_evenements_ = std::make_unique<PuitsEvenements>(*this);
  return *puits_evenements_;
}

void TForm1::evenement_vol(const station::FlightEvent& e) {
  using station::EventKind;
  vue_vol_.events.push_back(e);
  if (vue_vol_.events.size() > 2 * kEvenementsMontres)
    vue_vol_.events.erase(vue_vol_.events.begin(), vue_vol_.events.end() - std::ptrdiff_t(kEvenementsMontres));
  if (!session_rejoue_ && !journal.name().empty()) {
    fichier_evenements.ouvrir(journal.name());  // the journal's current name (it may have moved on)
    fichier_evenements.event(e);
  }
  // One sound when a loss or a silence starts (the trackers tell each episode
  // once), again every minute until acknowledged; an alarm on a value sounds
  // when its tracker asks (at once, then every minute).
  if (e.kind == EventKind::Lost || e.kind == EventKind::Silence) {
    vue_vol_.needs_acknowledge = true;
    jouer_alarme();
  } else if (e.kind == EventKind::Alarm) {
    vue_vol_.needs_acknowledge = true;
    sonner_alarme_valeur();
  }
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
  afficher_vol(vue_vol_);
}

}  // namespace vorn
