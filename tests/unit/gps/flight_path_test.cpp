/*
 * Checks the values derived from successive GPS fixes, namely elapsed time, vertical speed and UTM
 * distances, together with the French label texts made from them. Each function works on a
 * FixGroup that carries the start point, the previous fix and the running total from one call to
 * the next. The sentence counts in it decide whether a call starts a series or continues one, so
 * the tests set the count before each call. Labels are compared letter for letter, including their
 * padding.
 */
#include "gps/flight_path.h"
#include "tests/support/exact_eq.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The time field 101530.25 is 10 h 15 min 30.25 s, or 36000 + 900 + 30.25 = 36930.25 seconds of
// the day, the figure used in the tests below.
const std::string kExample = "$GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,47.3,M,,*6D";

// The result is dereferenced without a test, so kExample must remain a sentence that gga_fields
// accepts.
gps::GgaFields example_fields() { return *gps::gga_fields(kExample, 0); }

// --- Elapsed time ---------------------------------------------------------------

TEST(ElapsedTime, TheFirstSentenceOfTheRunStartsTheClock) {
  gps::FixGroup s;
  s.nb_trames_GPGGA_recues = 1;
  // True reports that this call took the start time; with a higher count the result is false and
  // the start stays as it was.
  EXPECT_TRUE(gps::elapsed_time_values(s, 36930.25));
  EXPECT_EQ(gps::texts::Label_heure_debut(example_fields()), "heure debut : 10H15mn30.25s");
  EXPECT_EXACT_EQ(s.heure_debut, 36930.25);
  EXPECT_EXACT_EQ(s.temps_ecoule, 0.0);
  EXPECT_EQ(gps::texts::Label_temps_ecoule(s.temps_ecoule), "0H");
}

TEST(ElapsedTime, LaterSentencesKeepTheStartTime) {
  struct Case {
    const char* name;
    int recues;
    double heure_debut, t;
    double temps_ecoule;
    const char* hours;
  };
  // Elapsed time is t minus the start, and the label keeps whole hours, cut toward zero: 9000 s is
  // 2.5 h and reads 2H, -85900 s is -23.86 h and reads -23H, and -1000 s reads 0H. A negative
  // difference is kept as it is, without adding a day.
  for (auto c : {
           Case{"half_hour", 2, 36930.25, 38730.25, 1800, "0H"},
           Case{"two_and_a_half_hours", 7, 36000, 45000, 9000, "2H"},
           Case{"just_under_an_hour", 3, 0, 3599.99, 3599.99, "0H"},
           Case{"one_hour", 3, 100, 3700, 3600, "1H"},
           // No start time taken yet (the first sentence was rejected): the
           // hours of the UTC day.
           Case{"never_started", 2, 0, 36930.25, 36930.25, "10H"},
           // Across midnight the time of day starts again from 0.
           Case{"after_midnight", 40, 86000, 100, -85900, "-23H"},
           Case{"just_after_midnight", 40, 86000, 85000, -1000, "0H"},
       }) {
    gps::FixGroup s;
    s.nb_trames_GPGGA_recues = c.recues;
    s.heure_debut = c.heure_debut;
    EXPECT_FALSE(gps::elapsed_time_values(s, c.t)) << c.name;
    EXPECT_EXACT_EQ(s.heure_debut, c.heure_debut) << c.name;
    EXPECT_DOUBLE_EQ(s.temps_ecoule, c.temps_ecoule) << c.name;
    EXPECT_EQ(gps::texts::Label_temps_ecoule(s.temps_ecoule), c.hours) << c.name;
  }
}

// --- Vertical speed ---------------------------------------------------------
// (Series19's point label, the valid count, is the window's: tests/ui/station.)

TEST(VerticalSpeed, FirstFixThenClimbThenDescent) {
  gps::FixGroup s;
  s.nb_trames_GPGGA_valides = 1;
  s.heure_point_precedent = 50;  // left from an earlier connection
  s.altitude_point_precedent = 9000;
  double v = gps::vertical_speed_values(s, 100.0, 500.0);
  // With a count of 1 the stored fix is ignored; using it would give (500 - 9000) / (100 - 50) =
  // -170 m/s. The new time and altitude still replace it, ready for the second fix.
  EXPECT_EXACT_EQ(v, 0.0);
  EXPECT_EQ(gps::texts::Label_V_V(v), "V Vert: 0.00m/s");
  EXPECT_EXACT_EQ(s.heure_point_precedent, 100.0);
  EXPECT_EXACT_EQ(s.altitude_point_precedent, 500.0);

  s.nb_trames_GPGGA_valides = 2;
  v = gps::vertical_speed_values(s, 102.0, 510.0);
  // (510 - 500) m over (102 - 100) s.
  EXPECT_DOUBLE_EQ(v, 5.0);
  EXPECT_EQ(gps::texts::Label_V_V(v), "V Vert: 5.00m/s");

  s.nb_trames_GPGGA_valides = 3;
  v = gps::vertical_speed_values(s, 106.0, 463.0);
  // (463 - 510) m over (106 - 102) s is -47 / 4, so a descent is negative.
  EXPECT_DOUBLE_EQ(v, -11.75);
  EXPECT_EQ(gps::texts::Label_V_V(v), "V Vert: -11.75m/s");

  // The same time again: no division by zero.
  s.nb_trames_GPGGA_valides = 4;
  v = gps::vertical_speed_values(s, 106.0, 470.0);
  EXPECT_EXACT_EQ(v, 0.0);
  EXPECT_EQ(gps::texts::Label_V_V(v), "V Vert: 0.00m/s");
  // The altitude is stored even when no speed can be computed, so the next speed is measured from
  // 470 and not from 463.
  EXPECT_EXACT_EQ(s.altitude_point_precedent, 470.0);
}

TEST(VerticalSpeed, SlowSpeedsAreFilledToFourCharacters) {
  struct Case {
    double t, altitude;
    const char* label;
  };
  // The speeds are 0.5 / 10 = 0.05, 0 / 1 = 0 and 60 / 0.5 = 120. Two decimals are always written,
  // and a number longer than four characters is not cut.
  for (const Case c : {Case{20, 100.5, "V Vert: 0.05m/s"}, Case{11, 100.0, "V Vert: 0.00m/s"},
                       Case{10.5, 160.0, "V Vert: 120.00m/s"}}) {
    // A new group for each case, because the call overwrites the previous time and altitude.
    gps::FixGroup s;
    s.nb_trames_GPGGA_valides = 5;
    s.heure_point_precedent = 10;
    s.altitude_point_precedent = 100;
    EXPECT_EQ(gps::texts::Label_V_V(gps::vertical_speed_values(s, c.t, c.altitude)), c.label) << c.label;
  }
}

// --- UTM track and distances -----------------------------------------------------

TEST(UtmDistance, StartPointThenAThreeFourFiveTrack) {
  using namespace gps::texts;
  gps::FixGroup s;
  s.nb_trames_GPGGA_valides = 1;
  s.lat_UTM = 5000000.0;
  s.long_UTM = 500000.0;
  s.lat_UTM_precedent = 123.0;  // from an earlier connection: replaced by the start point
  // A count of 1 makes the current position both the start and the previous point. Measured from
  // the leftover 123.0, the first leg would be more than 4999 km and would stay in the total.
  gps::UtmDistances d = gps::utm_distance_values(s);
  EXPECT_EQ(utm_series_label(s.long_UTM), "500000.00");  // Series17's point: lat_UTM labelled with the easting
  ASSERT_TRUE(d.start_point);
  EXPECT_EQ(Label_lat_UTM_debut(s.lat_UTM_debut), "Lat UTM debut:  5000000.00");
  EXPECT_EQ(Label_long_UTM_debut(s.long_UTM_debut), "Long UTM debut:  500000.00");
  EXPECT_EXACT_EQ(s.lat_UTM_debut, 5000000.0);
  EXPECT_EXACT_EQ(s.long_UTM_debut, 500000.0);
  EXPECT_EQ(Label_distance_du_point_de_depart(d.distance_du_point_de_depart),
            "Distance du point de depart:     0.0metres");
  // The texts differ in small ways that must be kept: this one begins with a space, and only the
  // total has a space before metres.
  EXPECT_EQ(Label_distance_point_precedent(d.distance_point_precedent), " Distance point precedent:     0.0metres");
  EXPECT_EQ(Label_distance_totale_parcourue(s.distance_totale_parcourue), "Distance totale parcourue:     0.0 metres");

  // 30 m north and 40 m east.
  s.nb_trames_GPGGA_valides = 2;
  s.lat_UTM += 30;
  s.long_UTM += 40;
  d = gps::utm_distance_values(s);
  EXPECT_FALSE(d.start_point);
  // The square root of 30² + 40² is 50. On this second fix the previous point is still the start
  // point, so all three distances agree.
  EXPECT_DOUBLE_EQ(d.distance_point_precedent, 50.0);
  EXPECT_DOUBLE_EQ(d.distance_du_point_de_depart, 50.0);
  EXPECT_DOUBLE_EQ(s.distance_totale_parcourue, 50.0);
  EXPECT_EQ(Label_distance_du_point_de_depart(d.distance_du_point_de_depart),
            "Distance du point de depart:    50.0metres");
  EXPECT_EQ(Label_distance_totale_parcourue(s.distance_totale_parcourue), "Distance totale parcourue:    50.0 metres");
  // The previous point moves on only after the leg has been measured; moved earlier, each leg
  // would be zero.
  EXPECT_EXACT_EQ(s.lat_UTM_precedent, 5000030.0);
  EXPECT_EXACT_EQ(s.long_UTM_precedent, 500040.0);

  // Another 30 m north and 40 m back west: 60 m from the start, 100 m travelled.
  s.nb_trames_GPGGA_valides = 3;
  s.lat_UTM += 30;
  s.long_UTM -= 40;
  d = gps::utm_distance_values(s);
  // The total adds up the legs, 50 + 50 = 100, while the distance from the start is the straight
  // line of 60.
  EXPECT_DOUBLE_EQ(d.distance_point_precedent, 50.0);
  EXPECT_DOUBLE_EQ(d.distance_du_point_de_depart, 60.0);
  EXPECT_EQ(Label_distance_du_point_de_depart(d.distance_du_point_de_depart),
            "Distance du point de depart:    60.0metres");
  EXPECT_EQ(Label_distance_point_precedent(d.distance_point_precedent), " Distance point precedent:    50.0metres");
  EXPECT_EQ(Label_distance_totale_parcourue(s.distance_totale_parcourue), "Distance totale parcourue:   100.0 metres");
  EXPECT_EQ(utm_series_label(s.long_UTM), "500000.00");
  EXPECT_EXACT_EQ(s.lat_UTM, 5000060.0);
}

TEST(UtmDistance, LongDistancesAreWrittenInFull) {
  // A fix measured against points left at 0, 0 (before any start point).
  gps::FixGroup s;
  // A count of 0 is not a first fix, so no start point is taken and both distances run from 0, 0.
  s.nb_trames_GPGGA_valides = 0;
  s.lat_UTM = 5411413.5;
  s.long_UTM = 453012.8;
  const gps::UtmDistances d = gps::utm_distance_values(s);
  EXPECT_FALSE(d.start_point);
  // The nine characters of the number exceed the padding seen in the short labels, so the text
  // grows and no digit is lost.
  EXPECT_EQ(gps::texts::Label_distance_du_point_de_depart(d.distance_du_point_de_depart),
            "Distance du point de depart:  5430342.2metres");
  // The leg is added to the total even without a start point; exact equality holds because the
  // total was 0 before.
  EXPECT_EXACT_EQ(s.distance_totale_parcourue, d.distance_point_precedent);
  EXPECT_EQ(gps::texts::utm_series_label(s.long_UTM), "453012.80");
}

}  // namespace
