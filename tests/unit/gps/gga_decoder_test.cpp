/*
 * Runs gps::decode_gga on whole GPGGA sentences and checks what comes back: an ordered list of
 * effects, the updated FixGroup and the step at which the call ended. Small helpers build
 * sentences and look effects up by target, so that texts, plotted values, write order and counters
 * can be compared. Some tests decode one sentence from a fresh or hand-filled group. Others feed
 * the returned state into the next call, and there the order of calls matters: the first sentence
 * received, the first valid fix and a session reset all change what later fixes show.
 */
#include "gps/gga_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "gps/utm.h"

namespace {

using gps::GgaEffect;
using gps::GgaEnd;
using Kind = GgaEffect::Kind;

const std::string kExample = "$GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,47.3,M,,*6D";

// A sentence with the given time, position, quality and altitude.
std::string sentence(const std::string& time, const std::string& lat, const std::string& lon, char q,
                     const std::string& altitude) {
  // lat and lon bring their hemisphere letter with them, as in "4851.2345,N". The checksum stays
  // *00 whatever the fields are, so these tests rely on decode_gga not comparing it.
  return "$GPGGA," + time + "," + lat + "," + lon + "," + q + ",08,0.9," + altitude + ",M,47.3,M,,*00";
}

// Reduces the effects to one name each, in the order written, so a single vector comparison
// catches a missing, extra or moved step.
std::vector<std::string> targets(const gps::GgaDecoding& d) {
  std::vector<std::string> out;
  for (const GgaEffect& e : d.effects) {
    switch (e.kind) {
      case Kind::PlotFeed: out.emplace_back("<XY plot feed>"); break;
      case Kind::StartPoint: out.emplace_back("<conversion_XY_metres>"); break;
      default: out.emplace_back(e.target);
    }
  }
  return out;
}

// Gives the first effect with this target; a second write to the same one would go unseen. The
// pointer goes into d.effects, so look it up again after d is assigned.
const GgaEffect* find(const gps::GgaDecoding& d, std::string_view target) {
  for (const GgaEffect& e : d.effects)
    if (e.target == target) return &e;
  return nullptr;
}

std::string text_of(const gps::GgaDecoding& d, std::string_view target) {
  const GgaEffect* e = find(d, target);
  return e ? e->text : "<not written>";
}

TEST(GgaDecoder, ExampleSentenceFromProgramStart) {
  gps::GgaDecoding d = gps::decode_gga(gps::FixGroup{}, kExample, 0);
  ASSERT_EQ(d.end, GgaEnd::Complete);
  const std::vector<std::string> order = {
      "label_validite_point", "Series3", "Label_nb_trames_GPGGA", "Label_heure_GPS", "Label_heure_debut",
      "Label_temps_ecoule", "Label_Lat", "Series22", "Label_lat_point_courant", "Label_Long", "Series23",
      "<XY plot feed>", "Label_Long_Point_courant", "<conversion_XY_metres>", "Label_nb_sat", "Label_HDOP",
      "Label_Altitude", "Series20", "Label_V_V", "Series19", "Label_Long_UTM", "Label_Lat_UTM", "Series17",
      "Label_lat_UTM_debut", "Label_long_UTM_debut", "Label_distance_du_point_de_depart",
      "Label_distance_point_precedent", "Label_distance_totale_parcourue"};
  EXPECT_EQ(targets(d), order);

  EXPECT_EQ(text_of(d, "label_validite_point"), "Validit\xE9 point: 1");
  EXPECT_EQ(text_of(d, "Label_nb_trames_GPGGA"), "Nb trames GGA valides:1");
  EXPECT_EQ(text_of(d, "Label_heure_GPS"), "Heure GPS:10H15mn30.25s");
  EXPECT_EQ(text_of(d, "Label_heure_debut"), "heure debut : 10H15mn30.25s");
  EXPECT_EQ(text_of(d, "Label_Lat"), "Lat: 48\xB0N51.2345mn");
  EXPECT_EQ(text_of(d, "Label_lat_point_courant"), " Latitude: 48\xB0N51mn14.07sec");
  // The literal is split after \xB0 because a hex escape takes in every hex digit that follows,
  // and E, 2 and 1 are all hex digits. The latitude texts need no split, as N is not one.
  EXPECT_EQ(text_of(d, "Label_Long"), "Long: 002\xB0" "E21.5678mn");
  EXPECT_EQ(text_of(d, "Label_Long_Point_courant"), " Longitude: 002\xB0" "E21mn34.07sec");
  EXPECT_EQ(text_of(d, "Label_nb_sat"), "Nb sat: 07");
  EXPECT_EQ(text_of(d, "Label_HDOP"), "HDOP: 1.2");
  EXPECT_EQ(text_of(d, "Label_Altitude"), "altitude:135.6M");
  EXPECT_EQ(text_of(d, "Label_V_V"), "V Vert: 0.00m/s");

  // The text of a point carries a counter, and the series differ in which one: the conformant
  // count for Series3, the valid count for Series20.
  EXPECT_EQ(find(d, "Series3")->value, 1.0);
  EXPECT_EQ(find(d, "Series3")->text, "1");  // nb_trames_GPGGA_conformes
  EXPECT_NEAR(find(d, "Series22")->value, 48.8539083333, 1e-9);
  EXPECT_NEAR(find(d, "Series23")->value, 2.3594633333, 1e-9);
  EXPECT_EQ(find(d, "Series20")->value, 135.6);
  EXPECT_EQ(find(d, "Series20")->text, "1");  // nb_trames_GPGGA_valides

  const gps::FixGroup& s = d.state;
  EXPECT_EQ(s.nb_trames_GPGGA_recues, 1);
  EXPECT_EQ(s.nb_trames_GPGGA_conformes, 1);
  EXPECT_EQ(s.nb_trames_GPGGA_valides, 1);
  EXPECT_EQ(s.heure_debut, 36930.25);
  EXPECT_EQ(s.heure_point_precedent, 36930.25);
  EXPECT_EQ(s.altitude_point_precedent, 135.6);
  // The decoder must have projected this same signed position, so the results are compared
  // exactly. On a first valid fix the projection also becomes the start point and the previous
  // point, which leaves the total distance at 0.
  gps::UtmPoint p = gps::utm_project(s.lat_point_courant, s.long_point_courant);
  EXPECT_EQ(s.lettre_UTM, 'U');
  EXPECT_EQ(s.long_UTM, p.easting);
  EXPECT_EQ(s.lat_UTM, p.northing);
  EXPECT_EQ(s.lat_UTM_debut, p.northing);
  EXPECT_EQ(s.long_UTM_precedent, p.easting);
  EXPECT_EQ(s.distance_totale_parcourue, 0.0);
  EXPECT_EQ(find(d, "Series17")->value, p.northing);
}

// One sentence decoded from a fresh group, the end it must reach and the last effect written
// before that. A null last_target means that nothing may have been written; last_text is then
// ignored.
struct EndCase {
  const char* name;
  std::string line;
  GgaEnd end;
  int conformes, valides;  // counters after the call, from zero
  const char* last_target;
  const char* last_text;
};

class GgaDecoderEnds : public testing::TestWithParam<EndCase> {};

TEST_P(GgaDecoderEnds, StopsAtTheRightStepKeepingWhatWasWritten) {
  const auto& c = GetParam();
  gps::GgaDecoding d = gps::decode_gga(gps::FixGroup{}, c.line, 0);
  EXPECT_EQ(d.end, c.end);
  EXPECT_EQ(d.state.nb_trames_GPGGA_recues, 1);
  EXPECT_EQ(d.state.nb_trames_GPGGA_conformes, c.conformes);
  EXPECT_EQ(d.state.nb_trames_GPGGA_valides, c.valides);
  if (c.last_target == nullptr) {
    EXPECT_TRUE(d.effects.empty());
  } else {
    ASSERT_FALSE(d.effects.empty());
    EXPECT_EQ(d.effects.back().target, c.last_target);
    EXPECT_EQ(d.effects.back().text, c.last_text);
  }
}

// The counters show how far each call got: rejected lines leave both at 0, a quality other than 1
// raises only the conformant one, and altitude errors come after both have risen. In quality_2 the
// valid count is still 0, so no start point is set and the distance runs from the zero coordinates
// of the fresh group: about 453 km of easting and 5411 km of northing give 5430342.2 m.
INSTANTIATE_TEST_SUITE_P(
    Cases, GgaDecoderEnds,
    testing::Values(
        EndCase{"no_fix_receiver", "$GPGGA,,,,,,0,00,,,M,,M,,*66", GgaEnd::Rejected, 0, 0, nullptr, ""},
        EndCase{"cut_short", kExample.substr(0, 40), GgaEnd::Rejected, 0, 0, nullptr, ""},
        // Quality "0": its label and a 0 in Series3, labelled with the conformant count.
        EndCase{"quality_0", sentence("101530.25", "4851.2345,N", "00221.5678,E", '0', "135.6"), GgaEnd::NoFix,
                1, 0, "Series3", "1"},
        EndCase{"quality_2", sentence("101530.25", "4851.2345,N", "00221.5678,E", '2', "135.6"),
                GgaEnd::Complete, 1, 0, "Label_distance_totale_parcourue",
                "Distance totale parcourue:  5430342.2 metres"},
        // Conversion errors: the call ends after the label that shows the text.
        EndCase{"quality_letter", sentence("101530.25", "4851.2345,N", "00221.5678,E", 'A', "135.6"),
                GgaEnd::QualityNotANumber, 1, 0, "label_validite_point", "Validit\xE9 point: A"},
        EndCase{"altitude_not_a_number", sentence("101530.25", "4851.2345,N", "00221.5678,E", '1', "12.x"),
                GgaEnd::AltitudeNotANumber, 1, 1, "Label_Altitude", "altitude:12.xM"},
        EndCase{"altitude_empty", sentence("101530.25", "4851.2345,N", "00221.5678,E", '1', ""),
                GgaEnd::AltitudeNotANumber, 1, 1, "Label_Altitude", "altitude:M"},
        EndCase{"line_ends_after_hdop", "$GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07,1.2",
                GgaEnd::AltitudeNotANumber, 1, 1, "Label_Altitude", "altitude:M"}));

// The counters start out unequal so that each can be told apart. The point's value is the quality,
// 0, while its text is the raised conformant count, 3 + 1 = 4. The latitude keeps its 1.5 because
// the call ends before any position is stored.
TEST(GgaDecoder, QualityZeroWritesOnlyItsLabelAndPoint) {
  gps::FixGroup before;
  before.nb_trames_GPGGA_recues = 4;
  before.nb_trames_GPGGA_conformes = 3;
  before.nb_trames_GPGGA_valides = 2;
  before.lat_point_courant = 1.5;
  gps::GgaDecoding d = gps::decode_gga(before, sentence("101530.25", "4851.2345,N", "00221.5678,E", '0', "1.0"), 0);
  ASSERT_EQ(d.effects.size(), 2u);
  EXPECT_EQ(d.effects[0].text, "Validit\xE9 point: 0");
  EXPECT_EQ(d.effects[1].target, "Series3");
  EXPECT_EQ(d.effects[1].value, 0.0);
  EXPECT_EQ(d.effects[1].text, "4");
  EXPECT_EQ(d.state.nb_trames_GPGGA_recues, 5);
  EXPECT_EQ(d.state.nb_trames_GPGGA_conformes, 4);
  EXPECT_EQ(d.state.nb_trames_GPGGA_valides, 2);
  EXPECT_EQ(d.state.lat_point_courant, 1.5);
}

TEST(GgaDecoder, AnAltitudeErrorKeepsWhatTheCallAlreadyChanged) {
  gps::FixGroup before;
  before.nb_trames_GPGGA_valides = 3;
  before.nb_trames_GPGGA_recues = 9;
  before.heure_point_precedent = 36000;
  before.altitude_point_precedent = 400;
  gps::GgaDecoding d =
      gps::decode_gga(before, sentence("101530.25", "3354.0000,S", "01824.0000,W", '1', "4OO.0"), 0);
  EXPECT_EQ(d.end, GgaEnd::AltitudeNotANumber);
  EXPECT_EQ(d.state.nb_trames_GPGGA_valides, 4);
  EXPECT_DOUBLE_EQ(d.state.lat_point_courant, -33.9);
  EXPECT_DOUBLE_EQ(d.state.long_point_courant, -18.4);
  EXPECT_DOUBLE_EQ(d.state.temps_ecoule, 36930.25);  // no start time in this run
  // The previous time and altitude are replaced only after the altitude has converted, so the next
  // vertical speed is still measured from the last complete fix.
  EXPECT_EQ(d.state.heure_point_precedent, 36000);
  EXPECT_EQ(d.state.altitude_point_precedent, 400);
  EXPECT_EQ(find(d, "Series20"), nullptr);
  EXPECT_EQ(find(d, "Label_Long_UTM"), nullptr);
}

TEST(GgaDecoder, SouthWestFixPlotsPositiveAndProjectsSigned) {
  gps::GgaDecoding d =
      gps::decode_gga(gps::FixGroup{}, sentence("101530.25", "3354.0000,S", "01824.0000,E", '1', "-12.5"), 0);
  ASSERT_EQ(d.end, GgaEnd::Complete);
  EXPECT_DOUBLE_EQ(find(d, "Series22")->value, 33.9);
  EXPECT_EQ(find(d, "Series20")->value, -12.5);
  // 18.4 E is 2.6 degrees west of the central meridian of zone 34 (21 E), hence 500000 -
  // 240416.80. Further down, 18.4 W is 2.6 degrees east of that of zone 27, hence 500000 +
  // 240416.80.
  EXPECT_EQ(text_of(d, "Label_Long_UTM"), "long_UTM: 34 259583.20");
  EXPECT_EQ(text_of(d, "Label_Lat_UTM"), "Lat_UTM:     H 6245888.00");
  EXPECT_EQ(d.state.lettre_UTM, 'H');

  d = gps::decode_gga(gps::FixGroup{}, sentence("101530.25", "3354.0000,S", "01824.0000,W", '1', "-12.5"), 0);
  const GgaEffect* feed = nullptr;
  for (const auto& e : d.effects)
    if (e.kind == Kind::PlotFeed) feed = &e;
  ASSERT_NE(feed, nullptr);
  EXPECT_DOUBLE_EQ(feed->value, 18.4);   // longitude, unsigned
  EXPECT_DOUBLE_EQ(feed->value2, 33.9);  // latitude, unsigned
  EXPECT_DOUBLE_EQ(find(d, "Series23")->value, 18.4);
  EXPECT_DOUBLE_EQ(d.state.long_point_courant, -18.4);
  EXPECT_EQ(text_of(d, "Label_Long_UTM"), "long_UTM: 27 740416.80");  // mirror image of 18.4 E
}

TEST(GgaDecoder, AFlightOverTwoConnections) {
  gps::FixGroup s;
  // Decodes from s and stores the new group back into it, so each call continues from the one
  // before.
  auto run = [&](const std::string& line) {
    gps::GgaDecoding d = gps::decode_gga(s, line, 0);
    s = d.state;
    return d;
  };
  const std::string north = "4500.0000,N";

  // The very first sentence of the run is rejected: no start time this run.
  EXPECT_EQ(run("$GPGGA,,,,,,0,00,,,M,,M,,*66").end, GgaEnd::Rejected);

  // First valid fix: 10:00:00.00 at 500.0 m, on the central meridian of zone 31.
  gps::GgaDecoding d = run(sentence("100000.00", north, "00300.0000,E", '1', "500.0"));
  // Only the first sentence received can set the start time, and the rejected one was that
  // sentence. heure_debut therefore stays 0 and the elapsed time is the time of day: 36000 s, or
  // 10H.
  EXPECT_EQ(find(d, "Label_heure_debut"), nullptr);
  EXPECT_EQ(s.heure_debut, 0.0);
  EXPECT_EQ(text_of(d, "Label_temps_ecoule"), "10H");
  EXPECT_EQ(text_of(d, "Label_V_V"), "V Vert: 0.00m/s");
  EXPECT_EQ(text_of(d, "Label_long_UTM_debut"), "Long UTM debut:  500000.00");
  EXPECT_EQ(text_of(d, "Label_distance_totale_parcourue"), "Distance totale parcourue:     0.0 metres");
  const double start_northing = s.lat_UTM;

  // A quality-2 fix while the count is still 1 is a first fix again.
  d = run(sentence("100001.00", north, "00300.0600,E", '2', "505.0"));
  // Quality 2 does not raise the count, and the start point step goes by the count being 1, not by
  // the quality of the fix. So a climb of 5 m in 1 s still shows 0.00.
  EXPECT_EQ(s.nb_trames_GPGGA_valides, 1);
  EXPECT_EQ(text_of(d, "Label_nb_trames_GPGGA"), "Nb trames GGA valides:1");
  EXPECT_EQ(text_of(d, "Label_V_V"), "V Vert: 0.00m/s");
  EXPECT_NE(find(d, "Label_long_UTM_debut"), nullptr);
  EXPECT_EQ(text_of(d, "Label_distance_point_precedent"), " Distance point precedent:     0.0metres");
  const double second_easting = s.long_UTM;
  EXPECT_EQ(s.long_UTM_debut, second_easting);

  // Two seconds later, 10 m higher: 5 m/s; the distance is measured from the
  // quality-2 fix, which became the start point.
  d = run(sentence("100003.00", north, "00300.0000,E", '1', "515.0"));
  EXPECT_EQ(s.nb_trames_GPGGA_valides, 2);
  EXPECT_EQ(text_of(d, "Label_V_V"), "V Vert: 5.00m/s");
  EXPECT_EQ(find(d, "Label_long_UTM_debut"), nullptr);
  const double step = std::hypot(second_easting - 500000.0, s.lat_UTM - start_northing);
  // 0.06 minute is 0.001 degree, and 0.9996 is the UTM scale on the central meridian. The estimate
  // treats the earth as a sphere, hence the margin of 0.2 m.
  EXPECT_NEAR(step, 0.06 / 60 * 111319 * std::cos(std::numbers::pi / 4) * 0.9996, 0.2);  // about 78.7 m east
  EXPECT_NEAR(d.state.distance_totale_parcourue, step, 1e-9);
  EXPECT_EQ(find(d, "Series19")->text, "2");

  // A descent: 4 s later, 20 m lower.
  d = run(sentence("100007.00", north, "00300.0000,E", '1', "495.0"));
  // (495 - 515) / (7 - 3) = -5: the altitude is taken against the previous fix, not against the
  // start point.
  EXPECT_EQ(text_of(d, "Label_V_V"), "V Vert: -5.00m/s");
  EXPECT_NEAR(s.distance_totale_parcourue, step, 1e-9);  // did not move

  // A new connection: the next valid fix is the start point again; the start
  // time is not taken again.
  s.reset_for_new_session();
  d = run(sentence("110000.00", "4500.0060,N", "00300.0000,E", '1', "900.0"));
  // The reset puts the valid count back, so this fix counts as the first: no speed in spite of the
  // jump from 495 m to 900 m, and no distance.
  EXPECT_EQ(s.nb_trames_GPGGA_valides, 1);
  EXPECT_EQ(find(d, "Label_heure_debut"), nullptr);
  EXPECT_EQ(text_of(d, "Label_temps_ecoule"), "11H");
  EXPECT_EQ(text_of(d, "Label_V_V"), "V Vert: 0.00m/s");
  EXPECT_EQ(s.lat_UTM_debut, s.lat_UTM);
  EXPECT_EQ(s.distance_totale_parcourue, 0.0);
  // These two counts run on through the reset: six calls of run, of which only the first was
  // rejected.
  EXPECT_EQ(s.nb_trames_GPGGA_recues, 6);
  EXPECT_EQ(s.nb_trames_GPGGA_conformes, 5);
}

TEST(GgaDecoder, TheFirstSentenceOfTheRunStartsTheClockOnce) {
  gps::FixGroup s;
  gps::GgaDecoding d = gps::decode_gga(s, sentence("101530.25", "4851.2345,N", "00221.5678,E", '2', "1.0"), 0);
  // Being the first sentence received is enough to set the start time; quality 2 does not prevent
  // it.
  EXPECT_EQ(text_of(d, "Label_heure_debut"), "heure debut : 10H15mn30.25s");
  s = d.state;
  s.reset_for_new_session();
  d = gps::decode_gga(s, sentence("131530.25", "4851.2345,N", "00221.5678,E", '1', "1.0"), 0);
  EXPECT_EQ(find(d, "Label_heure_debut"), nullptr);
  EXPECT_EQ(d.state.heure_debut, 36930.25);
  // The start time survives the reset: 47730.25 - 36930.25 = 10800 s, shown as 3H.
  EXPECT_EQ(text_of(d, "Label_temps_ecoule"), "3H");
}

}  // namespace
