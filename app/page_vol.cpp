// The page "Vol" at each connection and replay, its charts' feed, its
// events, its acknowledge and its once-a-second refresh.
#include "app/page_vol.h"

#include "app/utc_chart.h"
#include <cmath>

#include "station/accepted_positions.h"
#include "station/flight_events.h"
#include "station/nmea_checksum.h"
#include "station/time_of_day.h"
#include "text/errors.h"

namespace vorn {
namespace {

constexpr int kRafraichissementMs = 1000;

}  // namespace

// The page's one reader of the accepted positions: the charts, the flight's
// phase and the range and bearing take what it accepts, and nothing else (a
// damaged fix, another transmitter's position, a jump no balloon makes never
// reach them). Each session starts the page afresh.
class PageVol::Courbes : public station::Consumer, public station::PositionListener {
 public:
  explicit Courbes(PageVol& p) : p_(p), positions_(this) {}
  void set_payload(const station::PayloadSettings& s) { positions_.set_payload(s); }
  const station::AcceptedPositions& positions() const { return positions_; }

  void on_session(station::SessionStart s) override {
    positions_.on_session(s);
    last_.reset();
    p_.session_suivis(s);
    p_.debut_session(s);
  }
  void on_line(const station::LineRecord& r) override { p_.ligne_suivis(r); }
  void on_gga(const station::GgaRecord& r) override {
    if (r.late) return late(r);
    positions_.on_gga(r);
  }
  void on_aprs(const station::AprsRecord& r) override { positions_.on_aprs(r); }

  void position(const station::AcceptedPosition& a) override {
    const std::optional<double> slope = p_.position_suivis(a);
    // Without the phase's speed (fixes too far apart), the speed from the last position.
    std::optional<double> speed = slope;
    if (!speed && last_ && !a.new_track && a.t > last_->t) speed = (a.altitude - last_->altitude) / (a.t - last_->t);
    last_ = Dernier{a.t, a.utc, a.altitude};
    p_.Chart_vol_altitude->ajouter(a.t, a.altitude);
    if (speed) p_.Chart_vol_vitesse->ajouter(a.t, *speed);
  }

 private:
  // A late fix of the merged stream (another station's, older than one
  // already taken) is left to the track, but the altitude chart takes it at
  // its time when its checksum is right and a balloon could have been there:
  // within kRetardMaxS before the last accepted position, and no farther in
  // altitude from it than kVitesseMax for the time between them plus kMarge.
  static constexpr double kRetardMaxS = 600;
  static constexpr double kVitesseMax = 150;  // m/s, as the accepted positions' own limit
  static constexpr double kMarge = 50;        // m
  void late(const station::GgaRecord& r) {
    if (!last_ || r.end != station::GgaEnd::Complete || station::gga_checksum(r) != station::ChecksumCheck::Right)
      return;
    const double before = std::remainder(last_->utc - r.time, 86400.0);
    if (!(before > 0 && before <= kRetardMaxS)) return;
    if (std::fabs(r.altitude - last_->altitude) > kVitesseMax * before + kMarge) return;
    p_.Chart_vol_altitude->ajouter(last_->t - before, r.altitude);
  }

  struct Dernier {
    double t, utc, altitude;
  };
  PageVol& p_;
  station::AcceptedPositions positions_;
  std::optional<Dernier> last_;  // the last accepted position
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

const station::AcceptedPositions& PageVol::positions_acceptees() const { return courbes_->positions(); }
station::Consumer& PageVol::lecteur_positions() { return *courbes_; }
void PageVol::positions_charge_utile(const station::PayloadSettings& s) { courbes_->set_payload(s); }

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
  afficher_charge_utile();
  afficher(vue_);
}

}  // namespace vorn
