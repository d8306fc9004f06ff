#pragma once
// The page "Vol": is the payload live, what is it doing, where is it. The
// page holds its controls, its view model and the trackers that read the
// merged stream (the age of each source's data, the alarms on values, the
// flight's phase and summary, range and bearing from the station's own
// position), its two charts against UTC time, and the landing predictor. It
// shows its view model once a second and at each event.
//
// The window keeps what is not the page's: the alarm sound and its minute
// repeat, the voice, the events file. The page tells it, through the hooks
// below, when a session starts, when an event comes, when an alarm on a value
// asks for its sound; the page "Carte" hears through them what it shows of
// the trackers and of the predictor.
#include <QObject>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/page_controls.h"
#include "app/vol_view.h"
#include "platform/vcl/widgets/controls.h"
#include "platform/vcl/widgets/memo.h"
#include "platform/vcl/widgets/page_control.h"
#include "platform/vcl/widgets/status_bar.h"
#include "station/consumer.h"
#include "station/landing_prediction.h"
#include "station/prediction_pace.h"
#include "track/prediction_export.h"

namespace vorn {
namespace station {
class StationCore;
class EventSink;
struct DataAgeSnapshot;
struct FlightSummary;
struct FlightSnapshot;
class OwnPosition;
struct PayloadSettings;
class AcceptedPositions;
class FlightPhaseTracker;
struct AcceptedPosition;
}  // namespace station
class UtcChart;
}  // namespace vorn
class QLabel;
namespace vorn {

class PageVol : public QObject {
 public:
  // The page's controls go onto `sheet`; `status` shows the loss in its panel 5.
  PageVol(vcl::TTabSheet& sheet, const FabriqueControles& make, vcl::TStatusBar& status, QObject* parent = nullptr);
  ~PageVol() override;

  // ---- Controls, top to bottom and left to right
  // Label_vol_TLM, Label_vol_GPS, Label_vol_APRS, Label_vol_liaison (by SourceVol), in large type,
  // and under each its details (Label_vol_TLM_details ...).
  std::array<vcl::TLabel*, kSourcesVol> Label_vol_source{};
  std::array<vcl::TLabel*, kSourcesVol> Label_vol_source_details{};
  vcl::TLabel* Label_vol_phase = nullptr;
  vcl::TLabel* Label_vol_altitude = nullptr;
  vcl::TLabel* Label_vol_vitesse_verticale = nullptr;
  vcl::TLabel* Label_vol_perte = nullptr;  // "données perdues: GPS depuis 42 s" (also in status panel 5)
  // The summary.
  vcl::TLabel* Label_vol_altitude_max = nullptr;
  vcl::TLabel* Label_vol_lancement = nullptr;
  vcl::TLabel* Label_vol_eclatement = nullptr;
  vcl::TLabel* Label_vol_atterrissage = nullptr;
  vcl::TLabel* Label_vol_duree = nullptr;
  vcl::TLabel* Label_vol_montee = nullptr;
  vcl::TLabel* Label_vol_descente = nullptr;
  vcl::TLabel* Label_vol_vitesse_max = nullptr;
  vcl::TLabel* Label_vol_distance_sol = nullptr;
  vcl::TLabel* Label_vol_fixes = nullptr;
  // Range and bearing from the station's own position.
  vcl::TLabel* Label_vol_distance = nullptr;
  vcl::TLabel* Label_vol_azimut = nullptr;
  vcl::TLabel* Label_vol_elevation = nullptr;
  vcl::TLabel* Label_vol_distance_oblique = nullptr;
  vcl::TLabel* Label_vol_ages = nullptr;
  vcl::TLabel* Label_vol_manque = nullptr;
  // Alarms, sound and voice (the window writes the two notes on the sound and the voice).
  vcl::TLabel* Label_vol_alarme = nullptr;
  vcl::TMemo* Memo_vol_alarmes = nullptr;
  vcl::TButton* Button_acquitter = nullptr;
  vcl::TLabel* Label_vol_son = nullptr;
  vcl::TLabel* Label_vol_voix = nullptr;
  // The events, newest last.
  vcl::TMemo* Memo_vol_evenements = nullptr;
  // The stations of a receiving network, one row each (its box is shown
  // only with a network).
  vcl::TMemo* Memo_vol_stations = nullptr;
  QWidget* Boite_vol_stations = nullptr;
  // The live view for phones: its address and QR code (its box shown only when it runs).
  vcl::TLabel* Label_vol_web = nullptr;
  QLabel* Image_vol_web_qr = nullptr;
  QWidget* Boite_vol_web = nullptr;
  // The other stations' own positions (the chase cars), one row each: name,
  // age, distance and bearing from here (shown only with a network).
  vcl::TMemo* Memo_vol_voitures = nullptr;
  QWidget* Boite_vol_voitures = nullptr;
  // The two charts against UTC time.
  UtcChart* Chart_vol_altitude = nullptr;
  UtcChart* Chart_vol_vitesse = nullptr;
  vcl::TButton* Button_suivre = nullptr;  // both charts back to following the newest fixes
  // The landing prediction: the main predicted landing (or why there is
  // none), in ascent the one bursting at the set altitude, the sea-level
  // descent rate and the highest measured wind, and the limits of the
  // prediction in words.
  vcl::TLabel* Label_vol_prediction = nullptr;
  vcl::TLabel* Label_vol_prediction_autre = nullptr;
  vcl::TLabel* Label_vol_prediction_details = nullptr;
  vcl::TLabel* Label_vol_prediction_limites = nullptr;
  // Which descent law and rate, how sure, and which winds ("descente v0 4.17
  // m/s x (rho0/rho)^0.56, mesurée sur 900 s (+-4 % au sol); vents: montée").
  vcl::TLabel* Label_vol_prediction_loi = nullptr;
  // The payload's identity ("charge utile: F4ABC-11 (reconnue)", or why APRS
  // reports feed nothing yet), the positions refused by reason, the ground the
  // predictor takes, and the other transmitters heard ("Autres émetteurs").
  vcl::TLabel* Label_vol_charge_utile = nullptr;
  vcl::TLabel* Label_vol_refus = nullptr;
  vcl::TLabel* Label_vol_sol = nullptr;
  vcl::TMemo* Memo_vol_autres = nullptr;
  static constexpr std::size_t kEvenementsMontres = 200;

  // ---- The feed
  // The charts and the trackers onto `flux`, the merged stream (the local
  // core without a network), in that order; with a receiving network
  // (`reseau`) the box of its stations shows.
  void brancher_suivis(station::StationCore& flux, bool reseau);
  // The predictor and its [prediction] settings, after the trackers: it
  // follows the page's phase tracker and is handed the page's positions.
  void brancher_prevision();
  // The predictor handed the positions or not (on from the start; the
  // benchmarks measure a replay without it).
  void prevision_active(bool on);
  // Bytes on the open port, for the link's silence.
  void octets_recus(std::size_t count);
  // The live link shown again after a replay.
  void lien_montre();

  // The positions the page reads (the payload's, believable), their refusals,
  // the payload's identity and the other transmitters heard.
  const station::AcceptedPositions& positions_acceptees() const;
  // The phase tracker as it stands now (the view model copies it once a second).
  station::FlightSnapshot vol_courant() const;
  // The other transmitters as they stand (ages on the last line's journal time).
  std::vector<VueAutre> autres_emetteurs() const;

  // ---- The view model: the events told so far, the last fix's altitude and
  // vertical speed, and what the trackers tell.
  VueVol& vue() { return vue_; }
  const VueVol& vue() const { return vue_; }
  // Writes every control of the page, and status panel 5, from `v`.
  void afficher(const VueVol& v);
  void mettre_a_jour();  // the once-a-second refresh
  // Where the trackers tell their events: the page's list, then OnEvenement.
  station::EventSink& evenements();
  void evenement(const station::FlightEvent& e);

  // An alarm waits for its acknowledge (the window's sound repeats meanwhile).
  void attendre_acquittement();
  bool alarme_a_acquitter() const { return alarme_a_acquitter_; }
  // The acknowledge ("Acquitter"): the trackers', the page's, then OnAcquitter.
  void acquitter();
  void Button_suivreClick();

  // ---- The landing prediction
  // The last outlook of the predictor (the map and the exports read it).
  const station::LandingOutlook& prevision_atterrissage() const { return prevision_; }
  // The outlook for the last accepted fix, made now if a fix came since the
  // last one. Fixes ask for it at most ten times a wall-clock second (a flood
  // or a replay predicts for the last fix within 100 ms, and at its end).
  void prevoir_atterrissage();
  // The prediction, the last position and the landing for an export.
  track::PredictionExport prevision_pour_export(std::optional<double> day_start) const;

  // ---- Hooks to the window and to the page "Carte"
  // A session started; the page is empty again (the window's sound stops, its events file closes).
  std::function<void(station::SessionStart)> OnSession;
  // An event, once in the page's list (the window's events file, sound and voice).
  std::function<void(const station::FlightEvent&)> OnEvenement;
  // The alarms on values ask for their sound (at once, then every minute).
  std::function<void()> OnAlarmeValeur;
  // The once-a-second refresh: what the map shows of the trackers.
  std::function<void(const station::DataAgeSnapshot&, const station::FlightSummary&, const station::OwnPosition&)>
      OnSuivis;
  // The operator acknowledged (the window's sound stops).
  std::function<void()> OnAcquitter;
  // The once-a-second refresh: the receiving network's stations into the view model.
  std::function<void(VueVol&)> OnStations;
  // A new outlook of the predictor.
  std::function<void(const station::LandingOutlook&)> OnPrevision;

 private:
  class Courbes;     // the charts' consumer, and the session starts
  class Puits;       // the trackers' events into the page
  // The trackers (page_vol_trackers.cpp) and the predictor
  // (page_vol_prediction.cpp): their headers stay out of this one, which the
  // window's every file reads.
  struct Suivis;
  struct SuppressionSuivis {
    void operator()(Suivis* s) const;
  };
  struct Prevision;
  struct SuppressionPrevision {
    void operator()(Prevision* p) const;
  };

  void construire(vcl::TTabSheet& sheet, const FabriqueControles& make);
  vcl::TLabel* own_label(QWidget* parent, std::string name);  // a label the dump does not list
  vcl::TMemo* own_memo(QWidget* parent, std::string name);
  void debut_session(station::SessionStart s);
  void copier_suivis();    // the trackers' snapshots into vue_
  // The page's accepted positions to the trackers that read them (the phase,
  // range and bearing): a session, each line, each position (the phase's
  // vertical speed after it, when it has one).
  station::Consumer& lecteur_positions();  // the consumer that reads the accepted positions
  void positions_charge_utile(const station::PayloadSettings& s);  // the payload's APRS sources
  void session_suivis(station::SessionStart s);
  void ligne_suivis(const station::LineRecord& r);
  std::optional<double> position_suivis(const station::AcceptedPosition& p);
  const station::FlightPhaseTracker* phase_suivie() const;  // the page's tracker, once the trackers are set
  void prevision_position(const station::AcceptedPosition& a);  // after the phase tracker took it
  void prevision_session(station::SessionStart s);
  void sonner_alarme_valeur();
  void acquitter_suivis();
  void fix_pour_prevision();  // an accepted fix: predict now, or within 100 ms
  void afficher_prevision();  // the outlook into the page's labels
  void afficher_charge_utile();  // the payload, the refusals, the ground, the other transmitters

  vcl::TStatusBar& status_;
  std::vector<std::unique_ptr<vcl::TControl>> owned_;
  VueVol vue_;
  std::optional<double> heure_ligne_;  // journal time of the last line, seconds of the day
  bool alarme_a_acquitter_ = false;
  std::unique_ptr<Courbes> courbes_;
  std::unique_ptr<station::EventSink> puits_;
  std::unique_ptr<Suivis, SuppressionSuivis> suivis_;
  QTimer rafraichissement_;

  std::unique_ptr<Prevision, SuppressionPrevision> prevision_vol_;
  QTimer prevision_differee_;
  station::PredictionPace rythme_prevision_;  // at most one prediction each 100 ms
  station::LandingOutlook prevision_;
};

}  // namespace vorn
