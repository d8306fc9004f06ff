// The page "Carte" in the window: after "Vol", fed by the accepted positions
// only (the payload's, believable), by the trackers (the last position
// lost, the station's own position) and by the landing predictor, with its
// tiles named in the settings and its entries in the dump.
#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>
#include <string>

#include "app/display_dump.h"
#include "downlink_lines.h"
#include "mapview/carte.h"
#include "station/landing_prediction.h"
#include "station_fixture.h"

namespace vorn::testing {
namespace {

// A GGA sentence `t` seconds after 10:00:00 UTC, drifting east; its checksum
// right, or spoilt.
std::string gga(int t, double altitude, bool right_checksum = true, const char* latitude = "4545.0000,N",
                const char* east = nullptr) {
  char longitude[32];
  if (east) std::snprintf(longitude, sizeof longitude, "%s", east);
  else std::snprintf(longitude, sizeof longitude, "00451.%04d,E", t * 10);
  char body[128];
  std::snprintf(body, sizeof body, "GPGGA,%02d%02d%02d.00,%s,%s,1,08,1.1,%.1f,M,47.3,M,,", 10 + t / 3600,
                t / 60 % 60, t % 60, latitude, longitude, altitude);
  unsigned char sum = 0;
  for (const char* c = body; *c; ++c) sum ^= static_cast<unsigned char>(*c);
  char out[160];
  std::snprintf(out, sizeof out, "$%s*%02X", body, right_checksum ? sum : sum ^ 0x11);
  return out;
}

std::string stamp(int t) {
  char s[16];
  std::snprintf(s, sizeof s, "%02d:%02d:%02d", 11 + t / 3600, t / 60 % 60, t % 60);
  return s;
}

class CartePageTest : public StationTest {};

TEST_F(CartePageTest, ThePageComesAfterVolAndShowsTheAcceptedFixes) {
  write_file("vorn-station.ini",
             "[station]\nlatitude=45.70\nlongitude=4.78\n[map]\ntiles=pas-ici\n[payload]\ncallsign=VORN-11\n");
  TForm1& f = form();
  ASSERT_EQ(f.pages.back(), f.TabSheet_carte);
  EXPECT_EQ(f.pages[f.pages.size() - 2], f.TabSheet25);
  EXPECT_EQ(f.TabSheet_carte->Caption(), "Carte");
  EXPECT_EQ(f.page_carte().Button_carte_suivre->Caption(), "Suivre");

  // 40 fixes: one with a spoilt checksum, one at 0,0 and one 4,000 km south
  // whose checksums are right (damaged lines draw no spike); another
  // transmitter's APRS report (never on the track), then the payload's once
  // its GGA has been silent a while; then nothing for six minutes: both lost.
  std::string j = "Fichier de telemesure  station sol VORN\r\n";
  for (int t = 0; t < 40; ++t) {
    std::string line = gga(t, 150.0 + t, t != 20);
    if (t == 25) line = gga(t, 175.0, true, "0000.0000,N", "00000.0000,E");
    if (t == 30) line = gga(t, 180.0, true, "0845.0000,N");
    j += stamp(t) + " " + line + "\r\n";
  }
  j += stamp(45) + " F5XYZ-9>APRS,WIDE2-1:" + aprs_report("000300", "4550.00N") + "\r\n";
  j += stamp(300) + " VORN-11>APRS,WIDE2-1:!4545.50N/00451.60EO045/012/A=001234\r\n";
  j += stamp(700) + " bruit sans trame\r\n";
  write_file("carte.1", j);
  replay("carte.1");

  TCarte& carte = *f.page_carte().Carte;
  EXPECT_EQ(carte.trace_gga().size(), 37u);
  ASSERT_TRUE(carte.trace_gga().bounds());
  const map::MercatorTrack::Bounds box = *carte.trace_gga().bounds();
  EXPECT_NEAR(box[0], 45.75, 1e-9) << "nothing south of the track";
  EXPECT_NEAR(box[2], 45.75, 1e-9);
  EXPECT_GT(box[1], 4.8) << "nothing at 0,0";
  EXPECT_EQ(carte.trace_aprs().size(), 1u) << "the payload's report only";
  ASSERT_EQ(carte.autres().size(), 1u);
  EXPECT_EQ(carte.autres()[0].indicatif, QStringLiteral("F5XYZ-9")) << "a grey point apart from the track";

  // The page "Vol" tells the same: the payload, the refusals by reason, the other transmitter.
  f.page_vol().mettre_a_jour();
  EXPECT_NE(f.page_vol().Label_vol_charge_utile->Caption().find("VORN-11"), std::string::npos)
      << f.page_vol().Label_vol_charge_utile->Caption();
  const std::string refus = f.page_vol().Label_vol_refus->Caption();
  for (const char* want : {"checksum 1", "zero_position 1", "jump 1"})
    EXPECT_NE(refus.find(want), std::string::npos) << want << " in " << refus;
  ASSERT_EQ(f.page_vol().Memo_vol_autres->Lines().size(), 1u);
  EXPECT_EQ(f.page_vol().Memo_vol_autres->Lines()[0].rfind("F5XYZ-9", 0), 0u) << f.page_vol().Memo_vol_autres->Lines()[0];
  const QJsonArray autres = display_dump(f)[QStringLiteral("vol")].toObject()[QStringLiteral("autres")].toArray();
  ASSERT_EQ(autres.size(), 1);
  EXPECT_EQ(autres[0].toObject()[QStringLiteral("callsign")].toString(), QStringLiteral("F5XYZ-9"));
  EXPECT_EQ(autres[0].toObject()[QStringLiteral("age_s")].toDouble(), 700 - 45) << "on the journal's clock";
  ASSERT_TRUE(carte.derniere_position());
  EXPECT_NEAR(carte.derniere_position()->latitude, 45 + 45.5 / 60, 1e-9) << "the APRS report came last";
  EXPECT_EQ(carte.etat_position(), TCarte::EtatPosition::Perdue) << "neither a fix nor a report for six minutes";
  ASSERT_TRUE(carte.station());
  EXPECT_EQ(carte.station()->latitude, 45.70);
  ASSERT_TRUE(carte.lancement());
  EXPECT_NEAR(carte.lancement()->longitude, 4 + 51.0 / 60, 1e-9) << "before a launch is seen, the first fix";
  EXPECT_TRUE(carte.etat_tuiles().startsWith(QStringLiteral("dossier de tuiles introuvable: pas-ici")))
      << carte.etat_tuiles().toStdString();

  // The predictor's outlook reaches the map through one function.
  station::LandingOutlook outlook;
  outlook.descent = station::LandingPrediction{};
  outlook.descent->landing_latitude = 45.6;
  outlook.descent->landing_longitude = 5.1;
  outlook.descent->uncertainty_m = 1234.4;
  f.page_carte().prevision(outlook);

  const QJsonObject dump = display_dump(f)[QStringLiteral("cartes")].toObject()[QStringLiteral("Carte")].toObject();
  EXPECT_EQ(dump[QStringLiteral("points_gga")].toInt(), 37);
  EXPECT_EQ(dump[QStringLiteral("points_aprs")].toInt(), 1);
  EXPECT_EQ(dump[QStringLiteral("autres_emetteurs")].toInt(), 1);
  const QJsonArray bbox = dump[QStringLiteral("trace_bbox")].toArray();
  ASSERT_EQ(bbox.size(), 4);
  EXPECT_EQ(bbox[0].toDouble(), 45.75) << "the track's south edge: no spike to 8\u00b045'";
  EXPECT_GT(bbox[1].toDouble(), 4.8);
  EXPECT_NEAR(bbox[2].toDouble(), 45 + 45.5 / 60, 1e-6) << "the payload's APRS report is the north edge";
  EXPECT_EQ(dump[QStringLiteral("etat_position")].toString(), QStringLiteral("perdue"));
  EXPECT_EQ(dump[QStringLiteral("prevision")].toString(), QStringLiteral("descent"));
  EXPECT_EQ(dump[QStringLiteral("atterrissage")].toArray(), (QJsonArray{45.6, 5.1}));
  EXPECT_EQ(dump[QStringLiteral("uncertainty_m")].toDouble(), 1234) << "to the metre";
  EXPECT_EQ(dump[QStringLiteral("station")].toArray(), (QJsonArray{45.7, 4.78}));
  EXPECT_TRUE(dump[QStringLiteral("suivi")].toBool());
  // Following keeps the payload, the landing, the launch and the station in view.
  EXPECT_EQ(dump[QStringLiteral("zoom")].toInt(), carte.vue().zoom());
  for (const map::FitPlace& place : carte.lieux_a_voir()) {
    const map::ScreenPoint at = carte.vue().to_screen(map::project(place.position.latitude, place.position.longitude));
    EXPECT_TRUE(at.x >= 0 && at.x <= carte.vue().width() && at.y >= 0 && at.y <= carte.vue().height())
        << place.position.latitude << ", " << place.position.longitude;
  }
  EXPECT_EQ(carte.lieux_a_voir().size(), 4u);

  // A new replay starts the map afresh.
  write_file("vide.1", "Fichier de telemesure  station sol VORN\r\n");
  replay("vide.1");
  EXPECT_EQ(carte.trace_gga().size(), 0u);
  EXPECT_FALSE(carte.prevision().any());
}

TEST_F(CartePageTest, SuivreFollowsThePayloadAgain) {  // alone on the map: centred on it
  TForm1& f = form();
  EXPECT_EQ(f.page_carte().Carte->etat_tuiles(), QStringLiteral("pas de tuiles ([map] tiles): graticule"));
  f.page_carte().Carte->ajouter_point_gga(45.75, 4.85);
  f.page_carte().Carte->centrer({10, 10}, 5);
  EXPECT_FALSE(f.page_carte().Carte->suivi());
  f.page_carte().Button_carte_suivre->Click();
  EXPECT_TRUE(f.page_carte().Carte->suivi());
  EXPECT_NEAR(f.page_carte().Carte->centre().latitude, 45.75, 1e-6);
}

}  // namespace
}  // namespace vorn::testing
