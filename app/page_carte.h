#pragma once
// The page "Carte": the map (mapview/carte.h) with its buttons "Suivre" and
// "Tout voir", and beside it the panel of the last position and the
// predicted landing (panneau_carte.h) with its button "Copier". The page
// reads the stream itself for the track (the accepted fixes and the APRS
// positions); the page "Vol" hands it, once a second, what its trackers tell
// (the launch point, how current the last position is, the station's own
// position), and each outlook of its landing predictor. The tiles are named
// in the settings: [map] tiles, a folder z/x/y.png or an .mbtiles file.
#include "app/page_controls.h"
#include "app/panneau_carte_textes.h"
#include "platform/vcl/widgets/controls.h"
#include "platform/vcl/widgets/page_control.h"
#include "station/accepted_positions.h"
#include "station/consumer.h"
#include "station/landing_prediction.h"
#include "station/own_heading.h"

class TCarte;

namespace vorn {
class PanneauCarte;
namespace station {
struct DataAgeSnapshot;
struct FlightSummary;
class OwnPosition;
struct LandingOutlook;
}  // namespace station

class PageCarte : public station::Consumer, private station::PositionListener {
 public:
  PageCarte(vcl::TTabSheet& sheet, const FabriqueControles& make);

  TCarte* Carte = nullptr;
  vcl::TButton* Button_carte_suivre = nullptr;     // "Suivre": the map keeps everything in view again
  vcl::TButton* Button_carte_tout_voir = nullptr;  // "Tout voir": the payload, the landing, the launch, the station
  vcl::TButton* Button_carte_copier = nullptr;     // "Copier": the panel's texts to the clipboard
  PanneauCarte* Panneau = nullptr;

  // The track: a session empties it; it draws the accepted positions only
  // (the payload's, believable: a damaged line or a jump no balloon makes
  // draws no spike, another transmitter never joins the track).
  void on_session(station::SessionStart) override;
  void on_gga(const station::GgaRecord& r) override { positions_.on_gga(r); }
  void on_aprs(const station::AprsRecord& r) override;
  // The payload's APRS sources ([payload] callsign; without them it is recognised).
  void set_payload(const station::PayloadSettings& s) { positions_.set_payload(s); }

  // The landing predictor's outlook: the one place the map takes it.
  void prevision(const station::LandingOutlook& outlook);
  // The once-a-second refresh from the trackers of the page "Vol".
  void suivis(const station::DataAgeSnapshot& age, const station::FlightSummary& summary,
              const station::OwnPosition& own);

  // The panel's texts brought up to date now (they follow on their own once
  // the event loop runs).
  void rafraichir_panneau();
  // The panel's texts of the state now, whether the panel shows them yet or
  // not (the dump reads these: the same whenever it is written).
  TextesPanneau textes_panneau_actuels() const;

 private:
  void position(const station::AcceptedPosition& p) override;
  void panneau_a_jour();  // the panel is redrawn once the events of the moment are handled
  station::AcceptedPositions positions_{this};
  // What the panel shows besides the map's own state.
  std::optional<double> age_position_s_;
  std::optional<double> age_gga_s_;
  std::optional<double> utc_derniere_gga_;  // of the newest accepted fix
  std::optional<double> cap_deg_;
  station::OwnHeading cap_;
  bool panneau_attendu_ = false;
};

}  // namespace vorn
