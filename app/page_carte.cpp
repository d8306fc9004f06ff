// The page "Carte": its controls, its track and what the page "Vol" hands it.
#include "app/page_carte.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTimer>
#include <cmath>

#include "app/panneau_carte.h"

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
  Button_carte_tout_voir = make.button(sheet.client(), "Button_carte_tout_voir", "Tout voir");
  row->addWidget(Button_carte_suivre->widget());
  row->addWidget(Button_carte_tout_voir->widget());
  row->addStretch(1);
  col->addLayout(row);
  // The map, and the panel on its right, always in view.
  auto* body = new QHBoxLayout();
  body->setSpacing(2);
  Carte = new TCarte(sheet.client());
  body->addWidget(Carte, 1);
  // The panel scrolls when the page is shorter than it (a small screen).
  auto* defile = new QScrollArea(sheet.client());
  defile->setObjectName(QStringLiteral("Defile_panneau_carte"));
  defile->setFrameShape(QFrame::NoFrame);
  defile->setWidgetResizable(true);
  defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Panneau = new PanneauCarte(defile);
  Button_carte_copier = make.button(Panneau, "Button_carte_copier", "Copier");
  Panneau->colonne()->insertWidget(Panneau->colonne()->count() - 1, Button_carte_copier->widget());
  defile->setWidget(Panneau);
  defile->setFixedWidth(PanneauCarte::kLargeur + defile->verticalScrollBar()->sizeHint().width());
  body->addWidget(defile);
  col->addLayout(body, 1);
  Button_carte_suivre->OnClick = [this] { Carte->suivre(); };
  Button_carte_tout_voir->OnClick = [this] { Carte->tout_voir(); };
  Button_carte_copier->OnClick = [this] {
    rafraichir_panneau();
    Panneau->copier();
  };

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
  age_position_s_.reset();
  age_gga_s_.reset();
  utc_derniere_gga_.reset();
  panneau_a_jour();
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
  if (p.source == station::PositionSource::Gga) {
    Carte->ajouter_point_gga(p.latitude, p.longitude);
    utc_derniere_gga_ = p.utc;
  } else {
    Carte->ajouter_point_aprs(p.latitude, p.longitude);
  }
  // Just received: younger than the last second's ages tell.
  age_position_s_ = 0;
  if (p.source == station::PositionSource::Gga) age_gga_s_ = 0;
  panneau_a_jour();
}

void PageCarte::prevision(const station::LandingOutlook& outlook) {
  Carte->set_prevision(outlook);
  panneau_a_jour();
}

void PageCarte::panneau_a_jour() {
  if (panneau_attendu_) return;
  // Once for all the lines of a burst (a replay hands thousands at once).
  panneau_attendu_ = true;
  QTimer::singleShot(0, Panneau, [this] { rafraichir_panneau(); });
}

void PageCarte::rafraichir_panneau() {
  panneau_attendu_ = false;
  Panneau->montrer(textes_panneau_actuels());
}

TextesPanneau PageCarte::textes_panneau_actuels() const {
  EntreePanneau e;
  if (const auto p = Carte->derniere_position()) e.position = PointPanneau{p->latitude, p->longitude};
  e.age_position_s = age_position_s_;
  e.prevision = Carte->prevision_principale();
  // The predictor's texts are UTF-8, or Latin-1 as the station's other texts.
  const std::string& status = Carte->prevision().status;
  auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString why = decoder(QByteArrayView(status.data(), qsizetype(status.size())));
  if (decoder.hasError()) why = QString::fromLatin1(status.data(), qsizetype(status.size()));
  e.etat_prevision = why.toStdString();
  // The prediction starts from a fix: its age is that fix's, the newest
  // fix's age plus the seconds between them.
  if (e.prevision && age_gga_s_ && utc_derniere_gga_)
    e.age_prevision_s = *age_gga_s_ + std::max(0.0, std::remainder(*utc_derniere_gga_ - e.prevision->from_utc, 86400.0));
  if (const auto s = Carte->station()) e.station = PointPanneau{s->latitude, s->longitude};
  e.cap_deg = cap_deg_;
  return textes_panneau(e);
}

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

  // The ages of the sources that give positions: the youngest is the last
  // position's.
  const auto& gga = age.of(station::AgeSource::Gga).age_s;
  const auto& aprs = age.of(station::AgeSource::Aprs).age_s;
  age_gga_s_ = gga;
  age_position_s_ = gga && aprs ? std::min(*gga, *aprs) : gga ? gga : aprs;

  // The car's heading, from gpsd's positions (a fixed station has none).
  if (own.source() == station::OwnPositionSource::Gpsd && own.position() && own.taken())
    cap_.add(own.position()->latitude_deg, own.position()->longitude_deg, *own.taken());
  cap_deg_ = own.source() == station::OwnPositionSource::Gpsd ? cap_.heading_deg(station::Clock::now()) : std::nullopt;
  panneau_a_jour();
}

}  // namespace vorn
