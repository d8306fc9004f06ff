// The map for the chase: "Tout voir" and following keep the payload, the
// landing with its uncertainty, the launch and the station in view; labels
// never cover one another; the panel beside the map tells the positions a
// team drives to, and "Copier" hands them on.
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <algorithm>

#include "app/display_dump.h"
#include "app/panneau_carte.h"
#include "app/panneau_carte_textes.h"
#include "mapview/carte.h"
#include "station/data_age.h"
#include "station/flight_summary.h"
#include "station/landing_prediction.h"
#include "station/own_position.h"
#include "station_fixture.h"

namespace vorn::testing {
namespace {

using CarteChaseTest = StationTest;

// No path and no uncertainty are set here, so a test sees just the place, the time and the kind it
// passes. The kind decides which field of the outlook the caller puts it in, and the wording of
// the panel's heading.
station::LandingPrediction landing(double lat, double lon, double seconds, station::PredictionKind kind) {
  station::LandingPrediction p;
  p.kind = kind;
  p.landing_latitude = lat;
  p.landing_longitude = lon;
  p.time_to_landing_s = seconds;
  return p;
}

// Goes the way the map does, degrees to world point to screen pixel, and counts the view's edges
// as inside. It tests the point alone: a marker's drawing or label may still stick out.
bool in_view(const TCarte& c, const map::LatLon& p) {
  const map::ScreenPoint s = c.vue().to_screen(map::project(p.latitude, p.longitude));
  return s.x >= 0 && s.x <= c.vue().width() && s.y >= 0 && s.y <= c.vue().height();
}

// The list is checked first because a loop over no places would pass without testing anything.
// That ASSERT leaves just this helper; the calling test goes on.
void expect_all_in_view(const TCarte& c) {
  ASSERT_FALSE(c.lieux_a_voir().empty());
  for (const map::FitPlace& f : c.lieux_a_voir())
    EXPECT_TRUE(in_view(c, f.position)) << f.position.latitude << ", " << f.position.longitude << " at zoom "
                                        << c.vue().zoom();
}

TEST(CartePanelTexts, WhatATeamReadsAndCopies) {
  // The panel's input keeps a pointer to this prediction, so it has to outlive `full` and the
  // copies made of it below.
  const station::LandingPrediction descent = landing(45.6, 5.1, 900, station::PredictionKind::Descent);
  EntreePanneau full;
  full.position = PointPanneau{45.75, 4.85};
  full.age_position_s = 12;
  full.prevision = &descent;
  full.age_prevision_s = 30;
  full.station = PointPanneau{45.70, 4.78};
  const TextesPanneau t = textes_panneau(full);
  // The sizes are asserted before the lines are indexed, so a missing line ends the test instead
  // of reading past the vector.
  ASSERT_EQ(t.position.size(), 4u);
  EXPECT_EQ(t.position[0], "Dernière position (il y a 12 s)");
  EXPECT_EQ(t.position[1], "45.750000 N, 4.850000 E");
  // Degrees and decimal minutes: 0.75 x 60 = 45.000 and 0.85 x 60 = 51.000.
  EXPECT_EQ(t.position[2], "45\u00b0 45.000' N, 4\u00b0 51.000' E");
  // From the station the payload is 0.05 degree north, about 5.56 km, and 0.07 degree east, about
  // 5.45 km at this latitude: 7.78 km on a bearing of 44 degrees.
  EXPECT_EQ(t.position[3], "depuis la station: 7.78 km, 44\u00b0 NE");
  ASSERT_EQ(t.atterrissage.size(), 5u);
  // The time to landing counts from the moment of the prediction, so its age is taken off: 900 -
  // 30 = 870 s, or 14 min 30 s.
  EXPECT_EQ(t.atterrissage[0], "Atterrissage prévu dans 14 min 30 s") << "900 s from a fix 30 s old";
  EXPECT_EQ(t.atterrissage[1], "45.600000 N, 5.100000 E");
  EXPECT_EQ(t.atterrissage[3], "depuis la station: 27.31 km, 114\u00b0 ESE");
  EXPECT_EQ(t.atterrissage[4], "prévision faite il y a 30 s");
  EXPECT_EQ(t.geo_position, "geo:45.750000,4.850000");
  EXPECT_EQ(t.geo_atterrissage, "geo:45.600000,5.100000");
  const std::string copied = texte_a_copier(t);
  // The minutes are padded to two digits: 5.1 degrees gives 06.000, not 6.000.
  EXPECT_NE(copied.find("45\u00b0 36.000' N, 5\u00b0 06.000' E\n"), std::string::npos) << copied;
  EXPECT_NE(copied.find("atterrissage: geo:45.600000,5.100000\n"), std::string::npos) << copied;

  // A moving car: which side the payload and the landing are on.
  struct Side {
    double heading;
    const char* position, *landing;
  };
  // The side is the bearing less the heading, brought into -180..180, positive to the right.
  // Heading 90: 44 - 90 = -46, left, and 114 - 90 = 24, right. Heading 220: 44 - 220 = -176, near
  // enough to straight back to read "derrière". Heading 114: the landing is at 0, "devant".
  for (const Side& s : {Side{0, "44\u00b0 à droite", "114\u00b0 à droite"}, Side{90, "46\u00b0 à gauche", "24\u00b0 à droite"},
                        Side{220, "derrière", "106\u00b0 à gauche"}, Side{114, "70\u00b0 à gauche", "devant"}}) {
    EntreePanneau moving = full;
    moving.cap_deg = s.heading;
    const TextesPanneau m = textes_panneau(moving);
    EXPECT_EQ(m.position[3], std::string("depuis la station: 7.78 km, 44\u00b0 NE, ") + s.position) << s.heading;
    EXPECT_EQ(m.atterrissage[3], std::string("depuis la station: 27.31 km, 114\u00b0 ESE, ") + s.landing) << s.heading;
  }

  // Nothing yet; then a burst at the set altitude whose landing time has passed.
  EntreePanneau none;
  // With no prediction, this reason stands in place of the landing's lines, and both geo texts
  // stay empty.
  none.etat_prevision = "pas assez de vents mesurés";
  const TextesPanneau n = textes_panneau(none);
  EXPECT_EQ(n.position, std::vector<std::string>{"Dernière position: aucune"});
  EXPECT_EQ(n.atterrissage, std::vector<std::string>{"Atterrissage prévu: pas assez de vents mesurés"});
  EXPECT_EQ(n.geo_position, "");
  EXPECT_EQ(n.geo_atterrissage, "");
  const station::LandingPrediction late = landing(-33.9, 151.2, 60, station::PredictionKind::BurstAt);
  EntreePanneau passed;
  passed.prevision = &late;
  passed.age_prevision_s = 95;
  // 60 - 95 = -35: once the landing time is past, the text turns from "dans" to "il y a" and drops
  // the sign.
  EXPECT_EQ(textes_panneau(passed).atterrissage[0], "Atterrissage prévu (éclatement à l'altitude réglée) il y a 35 s");
  // A geo text keeps the sign of a southern latitude, where the panel's lines use a hemisphere
  // letter.
  EXPECT_EQ(textes_panneau(passed).geo_atterrissage, "geo:-33.900000,151.200000");
}

TEST_F(CarteChaseTest, ToutVoirAndSuivreKeepEverythingInView) {
  write_file("vorn-station.ini", "[station]\nlatitude=45.70\nlongitude=4.78\n");
  TForm1& f = form();
  PageCarte& page = f.page_carte();
  EXPECT_EQ(page.Button_carte_tout_voir->Caption(), "Tout voir");
  TCarte& carte = *page.Carte;
  carte.resize(700, 480);
  // The lambda stands in for the settings file: it answers the two position keys and gives nothing
  // for the others.
  page.suivis({}, {}, station::OwnPosition(station::own_position_settings([](std::string_view k) -> std::optional<std::string> {
                if (k == "latitude") return "45.70";
                if (k == "longitude") return "4.78";
                return std::nullopt;
              })));
  ASSERT_TRUE(carte.station());
  for (int i = 0; i < 20; ++i) carte.ajouter_point_gga(45.75 + i * 0.002, 4.85 + i * 0.004);
  // The landing of a burst at the set altitude, 60 km away, and its uncertainty.
  station::LandingOutlook ascent;
  ascent.burst_at = landing(46.1, 5.5, 7200, station::PredictionKind::BurstAt);
  page.prevision(ascent);
  EXPECT_TRUE(carte.suivi());
  expect_all_in_view(carte);
  // Twenty fixes count for two places, the launch and the last position; the landing and the
  // station make four.
  EXPECT_EQ(carte.lieux_a_voir().size(), 4u);
  const int wide = carte.vue().zoom();

  // The operator looks elsewhere: nothing moves until "Tout voir".
  carte.centrer({44.0, 2.0}, 13);
  // Shows that the view really left the payload; otherwise the checks after the click would prove
  // nothing.
  EXPECT_FALSE(in_view(carte, *carte.derniere_position()));
  page.Button_carte_tout_voir->Click();
  expect_all_in_view(carte);
  // Same places and same 700 x 480 view as when `wide` was read, so the fit must come out at the
  // same zoom.
  EXPECT_EQ(carte.vue().zoom(), wide);
  EXPECT_FALSE(carte.suivi()) << "Tout voir looks once";
  carte.ajouter_point_gga(47.5, 8.0);  // not followed
  EXPECT_FALSE(in_view(carte, *carte.derniere_position()));

  // "Suivre" keeps them all in view as they move, and as the view shrinks.
  page.Button_carte_suivre->Click();
  EXPECT_TRUE(carte.suivi());
  expect_all_in_view(carte);
  // The fix at 47.5, 8.0 is still the last position, so the view now has to span from the station
  // to there, with this landing in between.
  ascent.burst_at = landing(46.4, 6.3, 7000, station::PredictionKind::BurstAt);
  page.prevision(ascent);
  expect_all_in_view(carte);
  carte.resize(320, 240);
  expect_all_in_view(carte);
  // Two things push the zoom down: the far last position and the smaller view.
  EXPECT_LT(carte.vue().zoom(), wide);
}

TEST_F(CarteChaseTest, LabelsNeverCoverOneAnother) {
  TCarte carte;
  carte.resize(420, 300);
  // Everything within a few hundred metres, seen from afar: the markers
  // crowd together, and the distances' lines run between them.
  carte.set_station(map::LatLon{45.700, 4.780});
  // At zoom 12 a degree of longitude is about 2913 pixels, so the 0.004 degree between the
  // outermost markers is some 12 pixels: far less than a label's width.
  for (int i = 0; i < 10; ++i) carte.ajouter_point_gga(45.701 + i * 0.0002, 4.781);
  carte.set_lancement(map::LatLon{45.7005, 4.7805});
  station::LandingOutlook o;
  o.descent = landing(45.703, 4.783, 600, station::PredictionKind::Descent);
  o.burst_now = landing(45.702, 4.784, 500, station::PredictionKind::BurstNow);
  carte.set_prevision(o);
  carte.set_autres({{QStringLiteral("F5XYZ-9"), {45.7015, 4.7815}}, {QStringLiteral("VORN-12"), {45.7025, 4.7800}}});
  // Comes after the fixes because the first one sets the view itself.
  carte.centrer({45.7015, 4.7815}, 12);
  (void)carte.grab();  // paints

  const auto& drawn = carte.etiquettes();
  ASSERT_FALSE(drawn.empty());
  // Each pair is compared once. Boxes that merely share an edge do not intersect for QRectF, so
  // labels may touch.
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_TRUE(QRectF(carte.rect()).contains(drawn[i].boite)) << drawn[i].texte.toStdString();
    for (std::size_t j = i + 1; j < drawn.size(); ++j)
      EXPECT_FALSE(drawn[i].boite.intersects(drawn[j].boite))
          << drawn[i].texte.toStdString() << " over " << drawn[j].texte.toStdString();
  }
  // The most important labels are kept; the crowd costs the least important.
  auto shown = [&](const QString& start) {
    // Compares the start alone, as a label may go on with more text.
    return std::any_of(drawn.begin(), drawn.end(), [&](const auto& d) { return d.texte.startsWith(start); });
  };
  EXPECT_TRUE(shown(QStringLiteral("dernière position")));
  EXPECT_TRUE(shown(QStringLiteral("atterrissage prévu")));
  EXPECT_TRUE(shown(QStringLiteral("station")));
  // Without an omitted label the crowd would not have been tight enough to put the order of
  // importance to the test.
  EXPECT_FALSE(carte.etiquettes_omises().isEmpty()) << "this many labels cannot all fit in 420 x 300";

  // The station's line to a landing far off the view keeps its distance in view.
  TCarte loin;
  loin.resize(420, 300);
  loin.set_station(map::LatLon{45.70, 4.78});
  station::LandingOutlook far;
  far.descent = landing(46.5, 6.5, 600, station::PredictionKind::Descent);
  loin.set_prevision(far);
  // At zoom 11 a degree of longitude is 1456 pixels: the landing, 1.72 degrees east, is some 2500
  // pixels away and the line's middle some 1250, while the view reaches 210 pixels from its
  // centre.
  loin.centrer({45.70, 4.78}, 11);
  (void)loin.grab();
  bool distance = false;
  // The colon tells the line's distance label from the marker's own, which starts with
  // "atterrissage prévu".
  for (const auto& d : loin.etiquettes()) distance = distance || d.texte.startsWith(QStringLiteral("atterrissage: "));
  EXPECT_TRUE(distance) << "the line's middle is out of view, its label is not";
}

TEST_F(CarteChaseTest, ThePanelTellsThePositionsAndCopiesThem) {
  write_file("vorn-station.ini", "[station]\nlatitude=45.70\nlongitude=4.78\n");
  TForm1& f = form();
  PageCarte& page = f.page_carte();
  ASSERT_NE(page.Panneau, nullptr);
  EXPECT_EQ(page.Button_carte_copier->Caption(), "Copier");
  // Fills the panel at once, without waiting for the event loop as the update further down does.
  page.rafraichir_panneau();
  QJsonObject dump = display_dump(f)[QStringLiteral("cartes")].toObject()[QStringLiteral("Carte")].toObject();
  QStringList before;
  for (const auto& v : dump[QStringLiteral("panneau")].toArray()) before << v.toString();
  // Joined into one string, the comparison covers the number of lines and their order as well as
  // their text.
  EXPECT_EQ(before.join(u'|').toStdString(), "Dernière position: aucune|Atterrissage prévu: pas de position valide");
  EXPECT_TRUE(dump[QStringLiteral("geo_atterrissage")].isNull());
  EXPECT_TRUE(dump[QStringLiteral("geo_position")].isNull());
  EXPECT_TRUE(page.Panneau->qr_atterrissage()->pixmap().isNull());

  page.Carte->ajouter_point_gga(45.75, 4.85);
  station::LandingOutlook o;
  o.descent = landing(45.6, 5.1, 900, station::PredictionKind::Descent);
  page.prevision(o);
  pump();  // the panel follows once the events of the moment are handled
  dump = display_dump(f)[QStringLiteral("cartes")].toObject()[QStringLiteral("Carte")].toObject();
  QStringList lines;
  for (const auto& v : dump[QStringLiteral("panneau")].toArray()) lines << v.toString();
  EXPECT_EQ(lines, page.Panneau->lignes());
  EXPECT_TRUE(lines.contains(QStringLiteral("45.600000 N, 5.100000 E"))) << lines.join(u'|').toStdString();
  EXPECT_TRUE(lines.contains(QString::fromUtf8("45° 45.000' N, 4° 51.000' E"))) << lines.join(u'|').toStdString();
  EXPECT_EQ(dump[QStringLiteral("geo_atterrissage")].toString(), QStringLiteral("geo:45.600000,5.100000"));
  EXPECT_EQ(dump[QStringLiteral("geo_position")].toString(), QStringLiteral("geo:45.750000,4.850000"));
  // Checks that the codes are there, not what they encode; the geo texts are compared just above.
  EXPECT_FALSE(page.Panneau->qr_atterrissage()->pixmap().isNull());
  EXPECT_FALSE(page.Panneau->qr_position()->pixmap().isNull());

  // Emptied first, so that text left from before cannot pass for the button's work.
  QGuiApplication::clipboard()->clear();
  page.Button_carte_copier->Click();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), texte_a_copier(page.Panneau->textes()));
  // The comparison above uses the panel's own formatter on both sides; this one holds the end of
  // the text to fixed words, with the landing last and its line break kept.
  EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("atterrissage: geo:45.600000,5.100000\n")));
}

}  // namespace
}  // namespace vorn::testing
