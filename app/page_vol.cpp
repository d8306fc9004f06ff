// The page "Vol" at each connection and replay, its charts' feed, its
// events, its acknowledge and its once-a-second refresh.
#include "app/page_vol.h"

#include "app/utc_chart.h"
#include "station/flight_events.h"
#include "station/time_of_day.h"
#include "text/errors.h"

namespace vorn {
namespace {

constexpr int kRafraichissementMs = 1000;

}  // namespace

// The accepted fixes to the charts (the page's last fix and the rest of it
// come from its trackers, page_vol_trackers.cpp); each session starts the
// page afresh.
class PageVol::Courbes : public station::Consumer {
 public:
  explicit Courbes(PageVol& p) : p_(p) {}
  void on_session(station::SessionStart s) override {
    last_.reset();
    p_.debut_session(s);
  }
  void on_gga(const station::GgaRecord& r) override {
    // A late fix of the merged stream would draw the curves back in time.
    if (r.end != station::GgaEnd::Complete || r.late) return;
    // UTC times of day, carried on past midnight.
    const double t = last_ ? station::carry_past_midnight(r.time, *last_) : r.time;
    last_ = t;
    p_.Chart_vol_altitude->ajouter(t, r.altitude);
    p_.Chart_vol_vitesse->ajouter(t, r.vitesse_verticale);
  }

 private:
  PageVol& p_;
  std::optional<double> last_;  // seconds, carried on past midnight
};

class PageVol::Puits : public station::EventSink {
 public:
  explicit Puits(PageVol& p) : p_(p) {}
  void event(const station::FlightEvent& e) override { p_.evenement(e); }

 private:
  PageVol& p_;
};

PageVol::PageVol(vcl::TTabSheet& sheet, const FabriqueControles& make, vcl::TStatusBar& status, QObject* parent)
    : QObject(parent), status_(status) {
  construire(sheet, make);
  courbes_ = std::make_unique<Courbes>(*this);
  rafraichissement_.setInterval(kRafraichissementMs);
  connect(&rafraichissement_, &QTimer::timeout, this, [this] { vcl::guarded([this] { mettre_a_jour(); }); });
  rafraichissement_.start();
  Button_acquitter->OnClick = [this] { acquitter(); };
  Button_suivre->OnClick = [this] { Button_suivreClick(); };
}

PageVol::~PageVol() = default;

void PageVol::debut_session(station::SessionStart s) {
  // The trackers start afresh at each connection and replay: so does the page.
  vue_ = VueVol{};
  Chart_vol_altitude->vider();
  Chart_vol_vitesse->vider();
  alarme_a_acquitter_ = false;
  if (OnSession) OnSession(s);
  afficher(vue_);
}

station::EventSink& PageVol::evenements() {
  if (!puits_) puits_ = std::make_unique<Puits>(*this);
  return *puits_;
}

void PageVol::evenement(const station::FlightEvent& e) {
  using station::EventKind;
  vue_.events.push_back(e);
  if (vue_.events.size() > 2 * kEvenementsMontres)
    vue_.events.erase(vue_.events.begin(), vue_.events.end() - std::ptrdiff_t(kEvenementsMontres));
  // A loss, a silence or an alarm on a value waits for the acknowledge.
  if (e.kind == EventKind::Lost || e.kind == EventKind::Silence || e.kind == EventKind::Alarm)
    vue_.needs_acknowledge = true;
  if (OnEvenement) OnEvenement(e);
  if (e.kind == EventKind::Alarm) sonner_alarme_valeur();
  afficher(vue_);
}

void PageVol::attendre_acquittement() {
  alarme_a_acquitter_ = true;
  Button_acquitter->SetEnabled(true);
}

void PageVol::acquitter() {
  alarme_a_acquitter_ = false;
  vue_.needs_acknowledge = false;
  acquitter_suivis();
  if (OnAcquitter) OnAcquitter();
  Button_acquitter->SetEnabled(false);
}

void PageVol::Button_suivreClick() {
  Chart_vol_altitude->suivre();
  Chart_vol_vitesse->suivre();
}

void PageVol::mettre_a_jour() {
  if (suivis_) copier_suivis();
  prevoir_atterrissage();
  afficher(vue_);
}

}  // namespace vorn
