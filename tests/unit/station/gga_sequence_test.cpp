// The station core's GGA sequence: what one sentence gives (where it ends,
// its values, the fix group after it) from a given fix group, and the texts
// the window makes of those values. Then a sweep of a recorded flight and of
// awkward sentences through the core, record after record, against the
// sequence's rules worked out here on their own.
#include "station/gga_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "gps/flight_path.h"
#include "gps/utm.h"
#include "text/text_file.h"
#include "station/station_core.h"
#include "tests/support/test_files.h"
#include "tests/unit/station/fix_group_expect.h"
#include "tests/unit/station/record_print.h"
#include "tests/support/exact_eq.h"

namespace vorn::station {
namespace {

using gps::testing::FirstDifference;
using gps::testing::fix_group_difference;
namespace texts = gps::texts;

const std::string kExample = "$GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,47.3,M,,*6D";

// A sentence with the given time, position, quality and altitude.
std::string sentence(const std::string& time, const std::string& lat, const std::string& lon, char q,
                     const std::string& altitude) {
  return "$GPGGA," + time + "," + lat + "," + lon + "," + q + ",08,0.9," + altitude + ",M,47.3,M,,*00";
}

// One sentence through the sequence: the line alone, then the fix-group step
// on `fix`. Holds the line, since the record's fields are views into it.
class Decoded {
 public:
  Decoded(gps::FixGroup& fix, std::string text, int debut_GPGGA = 0, bool projection = true) : text_(std::move(text)) {
    line_.line = text_;
    gga_fix_step(fix, parse_gga(text_, debut_GPGGA), r, projection);
  }
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;

 private:
  std::string text_;
  LineRecord line_;

 public:
  GgaRecord r{line_};
};

// The Series3 point as the window adds it: the quality, labelled with the
// count of sentences that passed the check.
std::string series3_point(const GgaRecord& r) {
  return std::to_string(r.quality) + " labelled " + std::to_string(r.fix.nb_trames_GPGGA_conformes);
}

TEST(GgaSequence, ExampleSentenceFromProgramStart) {
  gps::FixGroup s;
  Decoded run(s, kExample);
  const GgaRecord& r = run.r;
  ASSERT_EQ(r.end, GgaEnd::Complete);
  EXPECT_TRUE(r.has_position());
  EXPECT_TRUE(r.first_valid_fix());

  // The fix's own labels, from the record's fields and counters.
  EXPECT_EQ(texts::label_validite_point(r.fields), "Validit\xE9 point: 1");
  EXPECT_EQ(texts::Label_nb_trames_GPGGA(r.fix.nb_trames_GPGGA_valides), "Nb trames GGA valides:1");
  EXPECT_EQ(texts::Label_heure_GPS(r.fields), "Heure GPS:10H15mn30.25s");
  EXPECT_TRUE(r.start_time_taken);
  EXPECT_EQ(texts::Label_heure_debut(r.fields), "heure debut : 10H15mn30.25s");
  EXPECT_EQ(texts::Label_temps_ecoule(r.fix.temps_ecoule), "0H");
  EXPECT_EQ(texts::Label_Lat(r.fields), "Lat: 48\xB0N51.2345mn");
  EXPECT_EQ(texts::Label_lat_point_courant(r.fields), " Latitude: 48\xB0N51mn14.07sec");
  EXPECT_EQ(texts::Label_Long(r.fields), "Long: 002\xB0" "E21.5678mn");
  EXPECT_EQ(texts::Label_Long_Point_courant(r.fields), " Longitude: 002\xB0" "E21mn34.07sec");
  EXPECT_EQ(texts::Label_nb_sat(r.fields), "Nb sat: 07");
  EXPECT_EQ(texts::Label_HDOP(r.fields), "HDOP: 1.2");
  EXPECT_EQ(texts::Label_Altitude(r.fields), "altitude:135.6M");
  EXPECT_EQ(texts::Label_V_V(r.vitesse_verticale), "V Vert: 0.00m/s");

  // The points.
  EXPECT_EQ(series3_point(r), "1 labelled 1");
  EXPECT_EXACT_EQ(r.time, 36930.25);
  EXPECT_NEAR(r.latitude, 48.8539083333, 1e-9);   // Series22 and the XY plot
  EXPECT_NEAR(r.longitude, 2.3594633333, 1e-9);   // Series23 and the XY plot
  EXPECT_EXACT_EQ(r.signed_latitude, r.latitude);
  EXPECT_EXACT_EQ(r.signed_longitude, r.longitude);
  EXPECT_EXACT_EQ(r.altitude, 135.6);                   // Series20, labelled with the valid count
  EXPECT_EQ(r.fix.nb_trames_GPGGA_valides, 1);
  EXPECT_EXACT_EQ(r.vitesse_verticale, 0.0);            // Series19

  // The fix group after the sentence.
  const gps::FixGroup& f = r.fix;
  EXPECT_EQ(fix_group_difference(s, f), "") << "the record carries the fix group the step left";
  EXPECT_EQ(f.nb_trames_GPGGA_recues, 1);
  EXPECT_EQ(f.nb_trames_GPGGA_conformes, 1);
  EXPECT_EXACT_EQ(f.heure_debut, 36930.25);
  EXPECT_EXACT_EQ(f.heure_point_precedent, 36930.25);
  EXPECT_EXACT_EQ(f.altitude_point_precedent, 135.6);
  const gps::UtmPoint p = gps::utm_project(f.lat_point_courant, f.long_point_courant);
  EXPECT_EQ(f.lettre_UTM, 'U');
  EXPECT_EXACT_EQ(f.long_UTM, p.easting);
  EXPECT_EXACT_EQ(f.lat_UTM, p.northing);
  EXPECT_EXACT_EQ(f.lat_UTM_debut, p.northing);
  EXPECT_EXACT_EQ(f.long_UTM_precedent, p.easting);
  EXPECT_EXACT_EQ(f.distance_totale_parcourue, 0.0);

  // The projection and the start point.
  EXPECT_EQ(r.utm.zone, 31);
  EXPECT_EQ(r.utm.band, 'U');
  EXPECT_EXACT_EQ(r.utm.easting, p.easting);
  EXPECT_EXACT_EQ(r.utm.northing, p.northing);  // Series17
  EXPECT_EQ(texts::Label_Long_UTM(r.utm), "long_UTM: 31 453012.80");
  EXPECT_EQ(texts::Label_Lat_UTM(r.utm), "Lat_UTM:     U 5411413.50");
  EXPECT_EQ(texts::utm_series_label(r.utm.easting), "453012.80");
  EXPECT_TRUE(r.start_point);
  EXPECT_EQ(texts::Label_lat_UTM_debut(f.lat_UTM_debut), "Lat UTM debut:  5411413.50");
  EXPECT_EQ(texts::Label_long_UTM_debut(f.long_UTM_debut), "Long UTM debut:  453012.80");
  EXPECT_EQ(texts::Label_distance_du_point_de_depart(r.distance_du_point_de_depart),
            "Distance du point de depart:     0.0metres");
  EXPECT_EQ(texts::Label_distance_point_precedent(r.distance_point_precedent),
            " Distance point precedent:     0.0metres");
  EXPECT_EQ(texts::Label_distance_totale_parcourue(f.distance_totale_parcourue),
            "Distance totale parcourue:     0.0 metres");
}

// Where a sentence ends, and the last thing the window shows of it: a text
// made from the record.
struct EndCase {
  const char* name;
  std::string line;
  GgaEnd end;
  int conformes, valides;  // counters after the sentence, from zero
  const char* last_shown;  // what the window shows last, or "nothing"
  std::string (*shown)(const GgaRecord&);
  const char* text;
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name << " {line \"" << c.line << "\", end " << c.end << ", conformes " << c.conformes << ", valides "
      << c.valides << ", last shown " << c.last_shown << " \"" << c.text << "\"}";
}

class GgaSequenceEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(GgaSequenceEnds, StopsAtTheRightStepKeepingWhatWasDone) {
  const EndCase& c = GetParam();
  gps::FixGroup s;
  Decoded run(s, c.line);
  const GgaRecord& r = run.r;
  EXPECT_EQ(r.end, c.end);
  EXPECT_EQ(r.fix.nb_trames_GPGGA_recues, 1);
  EXPECT_EQ(r.fix.nb_trames_GPGGA_conformes, c.conformes);
  EXPECT_EQ(r.fix.nb_trames_GPGGA_valides, c.valides);
  if (c.shown != nullptr) EXPECT_EQ(c.shown(r), c.text) << c.last_shown;

  // Nothing past the end: the values of the later steps stay as they were.
  if (r.end == GgaEnd::Rejected || r.end == GgaEnd::QualityNotANumber) EXPECT_EQ(r.quality, 0);
  if (!r.has_position()) {
    EXPECT_EXACT_EQ(r.time, 0);
    EXPECT_EXACT_EQ(r.latitude, 0);
    EXPECT_EXACT_EQ(r.fix.lat_point_courant, 0);
    EXPECT_EXACT_EQ(r.fix.heure_debut, 0);
  }
  if (r.end != GgaEnd::Complete) {
    EXPECT_FALSE(r.known_altitude());
    EXPECT_EXACT_EQ(r.vitesse_verticale, 0);
    EXPECT_EXACT_EQ(r.fix.heure_point_precedent, 0);
    EXPECT_EXACT_EQ(r.fix.lat_UTM, 0);
    EXPECT_FALSE(r.start_point);
    EXPECT_EXACT_EQ(r.fix.lat_UTM_debut, 0);
  }
}

std::string validite(const GgaRecord& r) { return texts::label_validite_point(r.fields); }
std::string altitude_label(const GgaRecord& r) { return texts::Label_Altitude(r.fields); }
std::string total_label(const GgaRecord& r) {
  return texts::Label_distance_totale_parcourue(r.fix.distance_totale_parcourue);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GgaSequenceEnds,
    ::testing::Values(
        EndCase{"no_fix_receiver", "$GPGGA,,,,,,0,00,,,M,,M,,*66", GgaEnd::Rejected, 0, 0, "nothing", nullptr, ""},
        EndCase{"cut_short", kExample.substr(0, 40), GgaEnd::Rejected, 0, 0, "nothing", nullptr, ""},
        // Quality "0": its label and a 0 in Series3, labelled with the conformant count.
        EndCase{"quality_0", sentence("101530.25", "4851.2345,N", "00221.5678,E", '0', "135.6"), GgaEnd::NoFix,
                1, 0, "Series3", series3_point, "0 labelled 1"},
        // Quality "2" goes through every step; measured against the points
        // left at 0, 0, its total is thousands of kilometres.
        EndCase{"quality_2", sentence("101530.25", "4851.2345,N", "00221.5678,E", '2', "135.6"),
                GgaEnd::Complete, 1, 0, "Label_distance_totale_parcourue", total_label,
                "Distance totale parcourue:  5430342.2 metres"},
        // Conversion errors: the sentence ends after the label that shows the text.
        EndCase{"quality_letter", sentence("101530.25", "4851.2345,N", "00221.5678,E", 'A', "135.6"),
                GgaEnd::QualityNotANumber, 1, 0, "label_validite_point", validite, "Validit\xE9 point: A"},
        EndCase{"altitude_not_a_number", sentence("101530.25", "4851.2345,N", "00221.5678,E", '1', "12.x"),
                GgaEnd::AltitudeNotANumber, 1, 1, "Label_Altitude", altitude_label, "altitude:12.xM"},
        EndCase{"altitude_empty", sentence("101530.25", "4851.2345,N", "00221.5678,E", '1', ""),
                GgaEnd::AltitudeNotANumber, 1, 1, "Label_Altitude", altitude_label, "altitude:M"},
        EndCase{"line_ends_after_hdop", "$GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07,1.2",
                GgaEnd::AltitudeNotANumber, 1, 1, "Label_Altitude", altitude_label, "altitude:M"}),
    [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

TEST(GgaSequence, QualityZeroGivesOnlyItsLabelAndPoint) {
  gps::FixGroup s;
  s.nb_trames_GPGGA_recues = 4;
  s.nb_trames_GPGGA_conformes = 3;
  s.nb_trames_GPGGA_valides = 2;
  s.lat_point_courant = 1.5;
  gps::FixGroup expected = s;
  Decoded run(s, sentence("101530.25", "4851.2345,N", "00221.5678,E", '0', "1.0"));
  const GgaRecord& r = run.r;
  EXPECT_EQ(r.end, GgaEnd::NoFix);
  EXPECT_EQ(texts::label_validite_point(r.fields), "Validit\xE9 point: 0");
  EXPECT_EQ(series3_point(r), "0 labelled 4");
  EXPECT_FALSE(r.has_position());
  expected.nb_trames_GPGGA_recues = 5;
  expected.nb_trames_GPGGA_conformes = 4;
  EXPECT_EQ(fix_group_difference(r.fix, expected), "") << "only the two counters move";
}

TEST(GgaSequence, AnAltitudeErrorKeepsWhatTheSentenceAlreadyChanged) {
  gps::FixGroup s;
  s.nb_trames_GPGGA_valides = 3;
  s.nb_trames_GPGGA_recues = 9;
  s.heure_point_precedent = 36000;
  s.altitude_point_precedent = 400;
  Decoded run(s, sentence("101530.25", "3354.0000,S", "01824.0000,W", '1', "4OO.0"));
  const GgaRecord& r = run.r;
  EXPECT_EQ(r.end, GgaEnd::AltitudeNotANumber);
  EXPECT_TRUE(r.has_position());
  EXPECT_EQ(r.fix.nb_trames_GPGGA_valides, 4);
  EXPECT_DOUBLE_EQ(r.fix.lat_point_courant, -33.9);
  EXPECT_DOUBLE_EQ(r.fix.long_point_courant, -18.4);
  EXPECT_DOUBLE_EQ(r.fix.temps_ecoule, 36930.25);  // no start time in this run
  EXPECT_EXACT_EQ(r.fix.heure_point_precedent, 36000);
  EXPECT_EXACT_EQ(r.fix.altitude_point_precedent, 400);
  EXPECT_FALSE(r.known_altitude());  // no Series20 point
  EXPECT_EQ(r.utm.zone, 0);          // no projection, no UTM labels
  EXPECT_EXACT_EQ(r.fix.long_UTM, 0);
  EXPECT_EQ(r.fix.lettre_UTM, '\0');
}

TEST(GgaSequence, SouthWestFixPlotsPositiveAndProjectsSigned) {
  gps::FixGroup s;
  Decoded south_east(s, sentence("101530.25", "3354.0000,S", "01824.0000,E", '1', "-12.5"));
  const GgaRecord& r = south_east.r;
  ASSERT_EQ(r.end, GgaEnd::Complete);
  EXPECT_DOUBLE_EQ(r.latitude, 33.9);  // Series22
  EXPECT_DOUBLE_EQ(r.signed_latitude, -33.9);
  EXPECT_EXACT_EQ(r.altitude, -12.5);
  EXPECT_EQ(texts::Label_Long_UTM(r.utm), "long_UTM: 34 259583.20");
  EXPECT_EQ(texts::Label_Lat_UTM(r.utm), "Lat_UTM:     H 6245888.00");
  EXPECT_EQ(r.fix.lettre_UTM, 'H');

  gps::FixGroup w;
  Decoded south_west(w, sentence("101530.25", "3354.0000,S", "01824.0000,W", '1', "-12.5"));
  const GgaRecord& sw = south_west.r;
  EXPECT_DOUBLE_EQ(sw.longitude, 18.4);  // the XY plot feed and Series23, unsigned
  EXPECT_DOUBLE_EQ(sw.latitude, 33.9);
  EXPECT_DOUBLE_EQ(sw.signed_longitude, -18.4);
  EXPECT_DOUBLE_EQ(sw.fix.long_point_courant, -18.4);
  EXPECT_EQ(texts::Label_Long_UTM(sw.utm), "long_UTM: 27 740416.80");  // mirror image of 18.4 E
}

TEST(GgaSequence, AFlightOverTwoConnections) {
  gps::FixGroup s;
  const std::string north = "4500.0000,N";

  // The very first sentence of the run is rejected: no start time this run.
  Decoded rejected(s, "$GPGGA,,,,,,0,00,,,M,,M,,*66");
  EXPECT_EQ(rejected.r.end, GgaEnd::Rejected);

  // First valid fix: 10:00:00.00 at 500.0 m, on the central meridian of zone 31.
  Decoded a(s, sentence("100000.00", north, "00300.0000,E", '1', "500.0"));
  EXPECT_FALSE(a.r.start_time_taken);
  EXPECT_EXACT_EQ(s.heure_debut, 0.0);
  EXPECT_EQ(texts::Label_temps_ecoule(a.r.fix.temps_ecoule), "10H");
  EXPECT_EQ(texts::Label_V_V(a.r.vitesse_verticale), "V Vert: 0.00m/s");
  EXPECT_TRUE(a.r.start_point);
  EXPECT_EQ(texts::Label_long_UTM_debut(a.r.fix.long_UTM_debut), "Long UTM debut:  500000.00");
  EXPECT_EQ(texts::Label_distance_totale_parcourue(a.r.fix.distance_totale_parcourue),
            "Distance totale parcourue:     0.0 metres");
  const double start_northing = s.lat_UTM;

  // A quality-2 fix while the count is still 1 is a first fix again.
  Decoded b(s, sentence("100001.00", north, "00300.0600,E", '2', "505.0"));
  EXPECT_EQ(s.nb_trames_GPGGA_valides, 1);
  EXPECT_EQ(texts::Label_nb_trames_GPGGA(b.r.fix.nb_trames_GPGGA_valides), "Nb trames GGA valides:1");
  EXPECT_EQ(texts::Label_V_V(b.r.vitesse_verticale), "V Vert: 0.00m/s");
  EXPECT_TRUE(b.r.start_point);
  EXPECT_EQ(texts::Label_distance_point_precedent(b.r.distance_point_precedent),
            " Distance point precedent:     0.0metres");
  const double second_easting = s.long_UTM;
  EXPECT_EXACT_EQ(s.long_UTM_debut, second_easting);

  // Two seconds later, 10 m higher: 5 m/s; the distance is measured from the
  // quality-2 fix, which became the start point.
  Decoded c(s, sentence("100003.00", north, "00300.0000,E", '1', "515.0"));
  EXPECT_EQ(s.nb_trames_GPGGA_valides, 2);
  EXPECT_EQ(texts::Label_V_V(c.r.vitesse_verticale), "V Vert: 5.00m/s");
  EXPECT_FALSE(c.r.start_point);
  const double step = std::hypot(second_easting - 500000.0, s.lat_UTM - start_northing);
  EXPECT_NEAR(step, 0.06 / 60 * 111319 * std::cos(std::numbers::pi / 4) * 0.9996, 0.2);  // about 78.7 m east
  EXPECT_NEAR(c.r.fix.distance_totale_parcourue, step, 1e-9);
  EXPECT_EQ(c.r.fix.nb_trames_GPGGA_valides, 2);  // the label of its Series19 point

  // A descent: 4 s later, 20 m lower.
  Decoded d(s, sentence("100007.00", north, "00300.0000,E", '1', "495.0"));
  EXPECT_EQ(texts::Label_V_V(d.r.vitesse_verticale), "V Vert: -5.00m/s");
  EXPECT_NEAR(s.distance_totale_parcourue, step, 1e-9);  // did not move

  // A new connection: the next valid fix is the start point again; the start
  // time is not taken again.
  s.reset_for_new_session();
  Decoded e(s, sentence("110000.00", "4500.0060,N", "00300.0000,E", '1', "900.0"));
  EXPECT_EQ(s.nb_trames_GPGGA_valides, 1);
  EXPECT_FALSE(e.r.start_time_taken);
  EXPECT_EQ(texts::Label_temps_ecoule(e.r.fix.temps_ecoule), "11H");
  EXPECT_EQ(texts::Label_V_V(e.r.vitesse_verticale), "V Vert: 0.00m/s");
  EXPECT_TRUE(e.r.start_point);
  EXPECT_EXACT_EQ(s.lat_UTM_debut, s.lat_UTM);
  EXPECT_EXACT_EQ(s.distance_totale_parcourue, 0.0);
  EXPECT_EQ(s.nb_trames_GPGGA_recues, 6);
  EXPECT_EQ(s.nb_trames_GPGGA_conformes, 5);
}

TEST(GgaSequence, TheFirstSentenceOfTheRunStartsTheClockOnce) {
  gps::FixGroup s;
  Decoded first(s, sentence("101530.25", "4851.2345,N", "00221.5678,E", '2', "1.0"));
  EXPECT_TRUE(first.r.start_time_taken);
  EXPECT_EQ(texts::Label_heure_debut(first.r.fields), "heure debut : 10H15mn30.25s");
  s.reset_for_new_session();
  Decoded later(s, sentence("131530.25", "4851.2345,N", "00221.5678,E", '1', "1.0"));
  EXPECT_FALSE(later.r.start_time_taken);
  EXPECT_EXACT_EQ(later.r.fix.heure_debut, 36930.25);
  EXPECT_EQ(texts::Label_temps_ecoule(later.r.fix.temps_ecoule), "3H");
}

// --- The sequence's rules, worked out on their own -------------------------------

// What a sentence must give, from the rules of the layout, the conversions
// and the fix-group steps, read from the line's characters (the sequence's
// own parsing is not used). The UTM projection is taken from utm_project,
// whose numbers its own tests check.
struct Expected {
  GgaEnd end = GgaEnd::Rejected;
  std::string_view hdop, altitude_text;
  int quality = 0;
  double time = 0;
  bool start_time_taken = false;
  double latitude = 0, longitude = 0, signed_latitude = 0, signed_longitude = 0;
  double altitude = 0, vitesse_verticale = 0;
  gps::UtmPoint utm;
  bool start_point = false;
  double distance_du_point_de_depart = 0, distance_point_precedent = 0;
  gps::FixGroup fix;
};

class SequenceRules {
 public:
  Expected next(std::string_view line) {
    Expected e;
    fix_.nb_trames_GPGGA_recues += 1;
    const std::size_t dollar = line.rfind("$GPGGA");
    const std::string_view s = line.substr(dollar);
    if (!fits(s)) return done(e, GgaEnd::Rejected);
    fix_.nb_trames_GPGGA_conformes += 1;
    const std::size_t hdop_end = std::min(s.find(',', 47), s.size());
    e.hdop = s.substr(47, hdop_end - 47);
    if (hdop_end < s.size()) {
      const std::size_t alt_end = std::min(s.find(',', hdop_end + 1), s.size());
      e.altitude_text = s.substr(hdop_end + 1, alt_end - hdop_end - 1);
    }
    const char q = s[42];
    if (q < '0' || q > '9') return done(e, GgaEnd::QualityNotANumber);
    e.quality = q - '0';
    if (q == '0') return done(e, GgaEnd::NoFix);
    if (q == '1') fix_.nb_trames_GPGGA_valides += 1;

    e.time = static_cast<double>(number(s.substr(7, 2)) * 3600 + number(s.substr(9, 2)) * 60 +
                                 number(s.substr(11, 2))) +
             number(s.substr(14, 2)) * 0.01;
    e.start_time_taken = fix_.nb_trames_GPGGA_recues == 1;
    if (e.start_time_taken) fix_.heure_debut = e.time;
    fix_.temps_ecoule = e.time - fix_.heure_debut;
    e.latitude = number(s.substr(17, 2)) + (number(s.substr(19, 2)) + number(s.substr(22, 4)) * 0.0001) * (1.0 / 60);
    e.longitude =
        number(s.substr(29, 3)) + (number(s.substr(32, 2)) + number(s.substr(35, 4)) * 0.0001) * (1.0 / 60);
    e.signed_latitude = s[27] == 'S' ? -e.latitude : e.latitude;
    e.signed_longitude = s[40] == 'W' ? -e.longitude : e.longitude;
    fix_.lat_point_courant = e.signed_latitude;
    fix_.long_point_courant = e.signed_longitude;
    const std::optional<double> altitude = altitude_of(e.altitude_text);
    if (!altitude) return done(e, GgaEnd::AltitudeNotANumber);
    e.altitude = *altitude;

    // Vertical speed.
    double dt = 0, dz = 0;
    if (fix_.nb_trames_GPGGA_valides != 1) {
      dt = e.time - fix_.heure_point_precedent;
      dz = e.altitude - fix_.altitude_point_precedent;
    }
    e.vitesse_verticale = dt != 0 ? dz / dt : 0;
    fix_.heure_point_precedent = e.time;
    fix_.altitude_point_precedent = e.altitude;

    // Projection.
    e.utm = gps::utm_project(fix_.lat_point_courant, fix_.long_point_courant);
    fix_.long_UTM = e.utm.easting;
    fix_.lat_UTM = e.utm.northing;
    fix_.lettre_UTM = e.utm.band;

    // Distances.
    e.start_point = fix_.nb_trames_GPGGA_valides == 1;
    if (e.start_point) {
      fix_.lat_UTM_debut = fix_.lat_UTM_precedent = fix_.lat_UTM;
      fix_.long_UTM_debut = fix_.long_UTM_precedent = fix_.long_UTM;
    }
    e.distance_du_point_de_depart = std::sqrt((fix_.lat_UTM - fix_.lat_UTM_debut) * (fix_.lat_UTM - fix_.lat_UTM_debut) +
                                              (fix_.long_UTM - fix_.long_UTM_debut) * (fix_.long_UTM - fix_.long_UTM_debut));
    e.distance_point_precedent =
        std::sqrt((fix_.lat_UTM - fix_.lat_UTM_precedent) * (fix_.lat_UTM - fix_.lat_UTM_precedent) +
                  (fix_.long_UTM - fix_.long_UTM_precedent) * (fix_.long_UTM - fix_.long_UTM_precedent));
    fix_.distance_totale_parcourue += e.distance_point_precedent;
    fix_.lat_UTM_precedent = fix_.lat_UTM;
    fix_.long_UTM_precedent = fix_.long_UTM;
    return done(e, GgaEnd::Complete);
  }

  const gps::FixGroup& fix() const { return fix_; }

 private:
  Expected done(Expected& e, GgaEnd end) {
    e.end = end;
    e.fix = fix_;
    return e;
  }

  // The tested positions of the layout, one character an offset from the '$':
  // 'd' a digit, 'n' N or S, 'e' E or W, '?' not tested, anything else itself.
  static bool fits(std::string_view s) {
    static constexpr std::string_view kLayout = "???????dddddd?dd,dddd?dddd,n,ddddd?dddd,e,?,dd,";
    if (s.size() < kLayout.size()) return false;
    for (std::size_t k = 0; k < kLayout.size(); ++k) {
      const char c = s[k];
      switch (kLayout[k]) {
        case '?': break;
        case 'd': if (c < '0' || c > '9') return false; break;
        case 'n': if (c != 'N' && c != 'S') return false; break;
        case 'e': if (c != 'E' && c != 'W') return false; break;
        default: if (c != kLayout[k]) return false;
      }
    }
    return true;
  }

  static int number(std::string_view digits) {
    int v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return v;
  }

  // A signed integer, one character skipped, the tenths digit; the sign
  // applies to the whole value.
  static std::optional<double> altitude_of(std::string_view t) {
    if (t.size() < 3 || t.back() < '0' || t.back() > '9') return std::nullopt;
    std::string_view head = t.substr(0, t.size() - 2);
    bool negative = false;
    if (head.front() == '+' || head.front() == '-') {
      negative = head.front() == '-';
      head.remove_prefix(1);
    }
    if (head.empty()) return std::nullopt;
    long long whole = 0;
    for (char c : head) {
      if (c < '0' || c > '9') return std::nullopt;
      whole = whole * 10 + (c - '0');
      if (whole > 2147483648LL) return std::nullopt;
    }
    if (whole > (negative ? 2147483648LL : 2147483647LL)) return std::nullopt;
    const double v = static_cast<double>(whole) + (t.back() - '0') * 0.1;
    return negative ? -v : v;
  }

  gps::FixGroup fix_;
};

// The first place where the core's record differs from the rules' values.
std::string first_difference(const GgaRecord& got, const Expected& want) {
  FirstDifference d;
  d.check("end", got.end, want.end);
  if (got.end != GgaEnd::Rejected) {
    d.check("hdop", got.fields.hdop, want.hdop).check("altitude text", got.fields.altitude, want.altitude_text);
  } else {
    // A rejected sentence's fields are those of a new record, whatever the
    // sentence before left.
    const gps::GgaFields none;
    d.check("quality character", got.fields.q, none.q)
        .check("hh", got.fields.hh, none.hh)
        .check("lat_hemisphere", got.fields.lat_hemisphere, none.lat_hemisphere)
        .check("lon_hemisphere", got.fields.lon_hemisphere, none.lon_hemisphere)
        .check("sats", got.fields.sats, none.sats)
        .check("hdop", got.fields.hdop, none.hdop)
        .check("altitude text", got.fields.altitude, none.altitude);
  }
  d.check("late", got.late, false);  // replayed lines are never late
  d.check("quality", got.quality, want.quality)
      .check("time", got.time, want.time)
      .check("start_time_taken", got.start_time_taken, want.start_time_taken)
      .check("latitude", got.latitude, want.latitude)
      .check("longitude", got.longitude, want.longitude)
      .check("signed_latitude", got.signed_latitude, want.signed_latitude)
      .check("signed_longitude", got.signed_longitude, want.signed_longitude)
      .check("altitude known", got.known_altitude().has_value(), want.end == GgaEnd::Complete)
      .check("altitude", got.altitude, want.altitude)
      .check("vitesse_verticale", got.vitesse_verticale, want.vitesse_verticale)
      .check("utm.zone", got.utm.zone, want.utm.zone)
      .check("utm.band", got.utm.band, want.utm.band)
      .check("utm.easting", got.utm.easting, want.utm.easting)
      .check("utm.northing", got.utm.northing, want.utm.northing)
      .check("start_point", got.start_point, want.start_point)
      .check("distance_du_point_de_depart", got.distance_du_point_de_depart, want.distance_du_point_de_depart)
      .check("distance_point_precedent", got.distance_point_precedent, want.distance_point_precedent);
  if (!d.text().empty()) return d.text();
  const std::string fix = fix_group_difference(got.fix, want.fix);
  return fix.empty() ? "" : "fix group after the sentence, " + fix;
}

// Compares each GGA record of the core with the rules, keeping the first
// difference.
class RulesChecker : public Consumer {
 public:
  void on_gga(const GgaRecord& r) override {
    ++sentences;
    if (failure.empty()) failure = first_difference(r, rules.next(r.line.line));
  }
  SequenceRules rules;
  std::string failure;
  int sentences = 0;
};

using vorn::testing::source_path;

// Feeds the lines to a core, one replayed line at a time, and stops at the
// first record that parts from the rules, naming the line and the value.
void sweep(StationCore& core, RulesChecker& checker, const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    core.line_replayed(lines[i]);
    ASSERT_EQ(checker.failure, "") << "line " << i + 1 << ": " << lines[i];
  }
}

TEST(GgaSequence, EveryRecordOfARecordedFlightFollowsTheRules) {
  std::vector<std::string> lines;
  vcl::TextReader r(source_path("tests/data/flight_short.1"));
  while (!r.seek_eof()) lines.push_back(r.read_line());
  StationCore core;
  RulesChecker checker;
  core.subscribe(checker);
  core.replay_started();
  ASSERT_NO_FATAL_FAILURE(sweep(core, checker, lines));
  EXPECT_GT(checker.sentences, 100);
  EXPECT_GT(checker.rules.fix().distance_totale_parcourue, 1000);
  EXPECT_GT(checker.rules.fix().heure_debut, 0);
}

// Awkward sentences, one after the other through one core: each end of the
// sequence, first fixes that are not quality 1, equal times, the far
// south-west, the poles and the date line, and a start taken by a sentence
// that is rejected.
TEST(GgaSequence, AwkwardSentencesFollowTheRules) {
  auto gga = [](const std::string& time, const std::string& lat, const std::string& ns, const std::string& lon,
                const std::string& ew, char q, const std::string& altitude) {
    return sentence(time, lat + "," + ns, lon + "," + ew, q, altitude);
  };
  const std::vector<std::string> lines = {
      "$GPGGA,,,,,,0,00,,,M,,M,,*66",  // the run's first sentence, rejected: the start time is never taken
      gga("101530.25", "4851.2345", "N", "00221.5678", "E", '2', "135.6"),  // quality 2 before any valid fix
      gga("101531.00", "4851.2400", "N", "00221.5700", "E", '0', "136.0"),
      gga("101532.00", "4851.2500", "N", "00221.5800", "E", 'x', "136.0"),
      gga("101533.00", "4851.2600", "N", "00221.5900", "E", '1', "137.0"),  // the start point
      gga("101533.00", "4851.2700", "N", "00221.6000", "E", '1', "138.0"),  // same time: speed 0
      gga("101534.00", "4851.2800", "N", "00221.6100", "E", '1', "1x5.0"),  // altitude does not convert
      gga("101535.00", "4851.2900", "N", "00221.6200", "E", '1', "-0.5"),
      gga("101536.00", "4851.3000", "N", "00221.6300", "E", '1', "+2147483647.9"),
      gga("101536.50", "4851.3000", "N", "00221.6300", "E", '1', "-2147483648.5"),
      gga("101536.60", "4851.3000", "N", "00221.6300", "E", '1', "2147483648.0"),  // beyond 32 bits
      gga("101537.00", "4851.3100", "N", "00221.6400", "E", '6', "12"),  // too short to convert
      gga("235959.99", "3354.0000", "S", "01824.0000", "W", '1', "-12.5"),
      gga("000000.00", "0000.0000", "N", "17959.9999", "E", '1', "0.0"),
      gga("000001.00", "8959.9999", "N", "17959.9999", "W", '1', "10.0"),
      gga("000002.00", "9959.9999", "S", "99959.9999", "W", '1', "10.0"),  // beyond the globe
      "12:00:00 $GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,47.3,M,,*6D",
      "$GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07,1.2",  // cut after the HDOP
      "$GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07,",     // cut after the satellites' comma
      "$GPGGA,101530.25,4851.2345,X,00221.5678,E,1,07,1.2,135.6,M,47.3,M,,*6D",
  };
  StationCore core;
  RulesChecker checker;
  core.subscribe(checker);
  ASSERT_NO_FATAL_FAILURE(sweep(core, checker, lines));
  EXPECT_EQ(checker.sentences, static_cast<int>(lines.size()));
  EXPECT_EXACT_EQ(core.etat.heure_debut, 0);  // never taken: the first sentence was rejected
}

// The first sentence of the run takes the start.
TEST(GgaSequence, TheFirstSentenceOfTheRunTakesTheStart) {
  StationCore core;
  RulesChecker checker;
  core.subscribe(checker);
  ASSERT_NO_FATAL_FAILURE(sweep(core, checker, {kExample}));
  EXPECT_DOUBLE_EQ(core.etat.heure_debut, 10 * 3600 + 15 * 60 + 30.25);
  EXPECT_EXACT_EQ(core.etat.temps_ecoule, 0);
  EXPECT_EXACT_EQ(core.etat.distance_totale_parcourue, 0);
}

}  // namespace
}  // namespace vorn::station

namespace vorn::station {
namespace {

// Without the projection a fix keeps every other value of its sequence: the
// same end, counters, times, positions, altitude and vertical speed as with
// it, and nothing of the UTM values or the distances, in the record or in the
// fix group.
TEST(GgaSequence, WithoutTheProjectionEverythingElseStaysTheSame) {
  const std::vector<std::string> flight = {
      sentence("101530.00", "4851.2345,N", "00221.5678,E", '1', "135.6"),
      sentence("101531.00", "4851.2445,N", "00221.5778,E", '0', "140.6"),
      sentence("101532.00", "4851.2545,N", "00221.5878,E", '1', "1x.2"),
      sentence("101533.00", "4851.2645,N", "00221.5978,E", '2', "150.6"),
      "$GPGGA,broken",
      sentence("101534.50", "0001.0000,S", "17959.9999,W", '1', "-12.3"),
  };
  gps::FixGroup with, without;
  for (const std::string& line : flight) {
    SCOPED_TRACE(line);
    Decoded a(with, line, 0, true);
    Decoded b(without, line, 0, false);
    EXPECT_EQ(a.r.end, b.r.end);
    EXPECT_EXACT_EQ(a.r.time, b.r.time);
    EXPECT_EXACT_EQ(a.r.signed_latitude, b.r.signed_latitude);
    EXPECT_EXACT_EQ(a.r.signed_longitude, b.r.signed_longitude);
    EXPECT_EXACT_EQ(a.r.altitude, b.r.altitude);
    EXPECT_EXACT_EQ(a.r.vitesse_verticale, b.r.vitesse_verticale);
    EXPECT_EXACT_EQ(a.r.fix.temps_ecoule, b.r.fix.temps_ecoule);
    EXPECT_EQ(a.r.fix.nb_trames_GPGGA_valides, b.r.fix.nb_trames_GPGGA_valides);
    EXPECT_EQ(a.r.fix.nb_trames_GPGGA_conformes, b.r.fix.nb_trames_GPGGA_conformes);
    EXPECT_EQ(a.r.first_valid_fix(), b.r.first_valid_fix());
    EXPECT_EQ(b.r.utm.zone, 0);
    EXPECT_EXACT_EQ(b.r.utm.easting, 0.0);
    EXPECT_EXACT_EQ(b.r.distance_point_precedent, 0.0);
    EXPECT_FALSE(b.r.start_point);
  }
  EXPECT_NE(with.lat_UTM, 0.0);
  EXPECT_EXACT_EQ(without.lat_UTM, 0.0);
  EXPECT_EXACT_EQ(without.long_UTM_debut, 0.0);
  EXPECT_EXACT_EQ(without.distance_totale_parcourue, 0.0);
  EXPECT_GT(with.distance_totale_parcourue, 0.0);
}

}  // namespace
}  // namespace vorn::station
