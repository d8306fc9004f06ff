// The page "Carte": the map (mapview/carte.h) with the "Suivre" button, fed
// by its own consumer of the core's stream (the track), by the page "Vol"'s
// trackers once a second (the launch point, how current the last position
// is, the station's own position) and by the landing predictor
// (prevision_vers_carte). The tiles are named in the settings: [map] tiles,
// a folder z/x/y.png or an .mbtiles file.
// The trackers' headers come before any of Qt's (its `emit` macro).
#include "station/data_age.h"
#include "station/flight_summary.h"
#include "station/nmea_checksum.h"
#include "station/own_position.h"

#include <QBoxLayout>

#include "app/TForm1.h"
#include "mapview/carte.h"
#include "platform/comport/station_settings.h"
#include "text/errors.h"

namespace vorn {

// The accepted fixes (a position and a right checksum: a damaged line draws
// no spike on the map) and the APRS positions, as they come.
class TForm1::TraceCarte : public station::Consumer {
 public:
  explicit TraceCarte(TForm1& f) : f_(f) {}
  void on_session(station::SessionStart) override { f_.Carte->vider(); }
  void on_gga(const station::GgaRecord& r) override {
    if (!r.has_position() || station::gga_checksum(r) != station::ChecksumCheck::Right) return;
    f_.Carte->ajouter_point_gga(r.signed_latitude, r.signed_longitude);
  }
  void on_aprs(const station::AprsRecord& r) override {
    if (r.latitude && r.longitude) f_.Carte->ajouter_point_aprs(*r.latitude, *r.longitude);
  }

 private:
  TForm1& f_;
};

void TForm1::build_carte_page() {
  auto* col = new QVBoxLayout(TabSheet_carte->client());
  col->setContentsMargins(2, 2, 2, 2);
  col->setSpacing(2);
  auto* row = new QHBoxLayout();
  Button_carte_suivre = add_button(TabSheet_carte->client(), "Button_carte_suivre", "Suivre");
  row->addWidget(Button_carte_suivre->widget());
  row->addStretch(1);
  col->addLayout(row);
  Carte = new TCarte(TabSheet_carte->client());
  col->addWidget(Carte, 1);
  Button_carte_suivre->OnClick = [this] { Carte->suivre(); };

  // The tiles: read at start-up. A settings file that cannot be read leaves
  // the map without tiles, and says why on the map.
  try {
    const std::optional<std::string> tiles = comport::read_station_setting("map", "tiles");
    Carte->set_tuiles(tiles ? QString::fromStdString(*tiles) : QString());
  } catch (const vcl::EInOutError& e) {
    Carte->set_tuiles(QString());
    Carte->set_refus_tuiles(QString::fromLocal8Bit(e.what()));
  }

  trace_carte_ = std::make_unique<TraceCarte>(*this);
}

void TForm1::brancher_carte() { flux_fusionne().subscribe(*trace_carte_); }

void TForm1::prevision_vers_carte(const station::LandingOutlook& outlook) { Carte->set_prevision(outlook); }

void TForm1::copier_vers_carte(const station::DataAgeSnapshot& age, const station::FlightSummary& summary,
                               const station::OwnPosition& own) {
  if (summary.launch_latitude && summary.launch_longitude)
    Carte->set_lancement(map::LatLon{*summary.launch_latitude, *summary.launch_longitude});
  else
    Carte->set_lancement(std::nullopt);

  // The last position is lost when every source of positions that gave one
  // is lost (an APRS report still coming in keeps it current), old when none
  // is current.
  bool any = false, current = false, old = false;
  std::optional<double> youngest;
  for (station::AgeSource s : {station::AgeSource::Gga, station::AgeSource::Aprs}) {
    const station::SourceAge& a = age.of(s);
    if (a.state == station::AgeState::Waiting) continue;
    any = true;
    current = current || a.state == station::AgeState::Ok;
    old = old || a.state == station::AgeState::Stale;
    if (a.age_s && (!youngest || *a.age_s < *youngest)) youngest = a.age_s;
  }
  if (!any || current) Carte->set_etat_position(TCarte::EtatPosition::Courante, std::nullopt);
  else Carte->set_etat_position(old ? TCarte::EtatPosition::Ancienne : TCarte::EtatPosition::Perdue, youngest);

  if (own.position()) Carte->set_station(map::LatLon{own.position()->latitude_deg, own.position()->longitude_deg});
  else Carte->set_station(std::nullopt);
}

}  // namespace vorn
