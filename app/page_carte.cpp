// The page "Carte": its controls, its track and what the page "Vol" hands it.
#include "app/page_carte.h"

#include <QBoxLayout>

#include "mapview/carte.h"
#include "platform/comport/station_settings.h"
#include "station/flight_summary.h"
#include "station/own_position.h"
#include "station/position_age.h"
#include "text/errors.h"

namespace vorn {

PageCarte::PageCarte(vcl::TTabSheet& sheet, const FabriqueControles& make) {
  auto* col = new QVBoxLayout(sheet.client());
  col->setContentsMargins(2, 2, 2, 2);
  col->setSpacing(2);
  auto* row = new QHBoxLayout();
  Button_carte_suivre = make.button(sheet.client(), "Button_carte_suivre", "Suivre");
  row->addWidget(Button_carte_suivre->widget());
  row->addStretch(1);
  col->addLayout(row);
  Carte = new TCarte(sheet.client());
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
}

void PageCarte::on_session(station::SessionStart s) {
  positions_.on_session(s);
  Carte->vider();
}

void PageCarte::on_aprs(const station::AprsRecord& r) {
  const long others = positions_.other_reports();
  positions_.on_aprs(r);
  if (positions_.other_reports() == others) return;
  // Another transmitter was heard: its grey point moves.
  std::vector<TCarte::AutreEmetteur> autres;
  for (const station::OtherTransmitter& o : positions_.others().list())
    autres.push_back({QString::fromLatin1(o.callsign.c_str()), map::LatLon{o.latitude, o.longitude}});
  Carte->set_autres(std::move(autres));
}

void PageCarte::position(const station::AcceptedPosition& p) {
  if (p.source == station::PositionSource::Gga) Carte->ajouter_point_gga(p.latitude, p.longitude);
  else Carte->ajouter_point_aprs(p.latitude, p.longitude);
}

void PageCarte::prevision(const station::LandingOutlook& outlook) { Carte->set_prevision(outlook); }

void PageCarte::suivis(const station::DataAgeSnapshot& age, const station::FlightSummary& summary,
                       const station::OwnPosition& own) {
  if (summary.launch_latitude && summary.launch_longitude)
    Carte->set_lancement(map::LatLon{*summary.launch_latitude, *summary.launch_longitude});
  else
    Carte->set_lancement(std::nullopt);

  const station::PositionAgeState position = station::position_age(age);
  switch (position.age) {
    case station::PositionAge::Current: Carte->set_etat_position(TCarte::EtatPosition::Courante, std::nullopt); break;
    case station::PositionAge::Old: Carte->set_etat_position(TCarte::EtatPosition::Ancienne, position.youngest_s); break;
    case station::PositionAge::Lost: Carte->set_etat_position(TCarte::EtatPosition::Perdue, position.youngest_s); break;
  }

  if (own.position()) Carte->set_station(map::LatLon{own.position()->latitude_deg, own.position()->longitude_deg});
  else Carte->set_station(std::nullopt);
}

}  // namespace vorn
