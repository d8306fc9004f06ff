// APRS position reports arriving on the link: the APRS group box, the course
// and speed labels of the measures group box, and the two charts.
#include "downlink_lines.h"
#include "station_fixture.h"
#include "tests/support/exact_eq.h"

namespace vorn::testing {
namespace {

using AprsDisplayTest = StationTest;

// The report sits behind a station prefix, so it is found inside a line and need not start it. The
// latitude caption moves the hemisphere letter between degrees and minutes: 4512.34N is shown as
// 45N12.34, and the longitude is treated the same way.
TEST_F(AprsDisplayTest, TheWorkedReportFillsTheGroupBoxAndBothCharts) {
  TForm1& f = form();
  receive("F6XYZ-11>APRS:" + aprs_report() + "\r");
  EXPECT_EQ(f.Label_lat_APRS->Caption(), "Latitude APRS: 45N12.34");
  EXPECT_EQ(f.Label_trame_APRS_valide->Caption(), "");
  EXPECT_EQ(f.Label_longitude_APRS->Caption(), "Longitude APRS: 001E23.45");
  EXPECT_EQ(f.Label_cap_APRS->Caption(), "Cap APRS: 045");
  EXPECT_EQ(f.Label_route->Caption(), "Route: 045");
  EXPECT_EQ(f.Label_Vitesse_APRS->Caption(), "Vitesse APRS (Noeuds): 012");
  EXPECT_EQ(f.Label_altitude_APRS_pieds->Caption(), "Altitude APRS (pieds): 001234");
  EXPECT_EQ(f.Label_altitude_APRS_m->Caption(), "Altitude APRS (m):   376");  // 1234 ft x 0.3048 = 376.1 m
  EXPECT_EQ(f.Label_nb_trames_APRS->Caption(), "Nb trames APRS : 1");
  // This label shows the speed as a number, so 012 loses its leading zero, while the APRS speed
  // label above keeps the three characters as received.
  EXPECT_EQ(f.Label_V_H->Caption(), "V Horizontale:12N");
  ASSERT_EQ(f.series(21)->Count(), 1u);
  ASSERT_EQ(f.series(18)->Count(), 1u);
  EXPECT_EXACT_EQ(f.series(21)->YValue(0), 45);
  EXPECT_EXACT_EQ(f.series(18)->YValue(0), 12);
  // The point labels carry the running report count, not a time: the first report gives "1" and
  // the second, below, gives "2" on the same series.
  EXPECT_EQ(f.series(21)->Label(0), "1");
  EXPECT_EQ(f.series(18)->Label(0), "1");
  EXPECT_EQ(f.series(21)->PointColor(0), teechart::clRed);

  receive(aprs_report("033000") + "\r");
  EXPECT_EQ(f.Label_nb_trames_APRS->Caption(), "Nb trames APRS : 2");
  EXPECT_EQ(f.series(21)->Label(1), "2");
}

// Metres are rounded to the nearest whole number, not cut: 5 ft is 1.524 m and shows 2, while
// 33000 ft is 10058.4 m and shows 10058. The number is padded with blanks to five places, and
// 999999 ft (304799.7 m) needs six.
TEST_F(AprsDisplayTest, AltitudeInMetresIsWholeAndFilledToFive) {
  TForm1& f = form();
  struct {
    const char* feet;
    const char* metres;
  } cases[] = {
      {"001234", "Altitude APRS (m):   376"},  // 376.12
      {"000000", "Altitude APRS (m):     0"},
      {"033000", "Altitude APRS (m): 10058"},  // 10058.4
      {"000005", "Altitude APRS (m):     2"},  // 1.524
      {"999999", "Altitude APRS (m): 304800"},  // wider than the fill, shown whole
  };
  // The cases share one form, so each report must overwrite the captions left by the one before
  // it.
  for (const auto& c : cases) {
    receive(aprs_report(c.feet) + "\r");
    EXPECT_EQ(f.Label_altitude_APRS_m->Caption(), c.metres) << c.feet;
    EXPECT_EQ(f.Label_altitude_APRS_pieds->Caption(), std::string("Altitude APRS (pieds): ") + c.feet);
  }
}

// A first good report fills the labels, so that the second one, whose course, speed and altitude
// all differ, would show if it changed anything beyond the latitude and the warning.
TEST_F(AprsDisplayTest, AReportWithoutAFixShowsOnlyItsLatitudeAndTheWarning) {
  TForm1& f = form();
  receive(aprs_report() + "\r");
  receive("!0000.000/00999.99EO180/099/A=000100\r");
  // The usual rearrangement is still applied: two degree digits, then the character in the
  // hemisphere's place, then the minutes. In 0000.000 that character is a 0, which gives 00, 0 and
  // 00.00.
  EXPECT_EQ(f.Label_lat_APRS->Caption(), "Latitude APRS: 00000.00");
  EXPECT_EQ(f.Label_trame_APRS_valide->Caption(), "pas de trame valide");
  // Everything else keeps the first report.
  EXPECT_EQ(f.Label_longitude_APRS->Caption(), "Longitude APRS: 001E23.45");
  EXPECT_EQ(f.Label_cap_APRS->Caption(), "Cap APRS: 045");
  EXPECT_EQ(f.Label_route->Caption(), "Route: 045");
  EXPECT_EQ(f.Label_altitude_APRS_m->Caption(), "Altitude APRS (m):   376");
  EXPECT_EQ(f.Label_nb_trames_APRS->Caption(), "Nb trames APRS : 1");
  EXPECT_EQ(f.Label_V_H->Caption(), "V Horizontale:12N");
  EXPECT_EQ(f.etat.nb_trames_APRS, 1);
  EXPECT_EQ(f.series(21)->Count(), 1u);
  EXPECT_EQ(f.series(18)->Count(), 1u);

  // The next report with a position clears the warning.
  receive(aprs_report("000000", "0000.00N") + "\r");
  // Zero digits alone do not mean a missing fix: 0000.00N has its hemisphere letter, so it counts
  // as a position and raises the count to 2.
  EXPECT_EQ(f.Label_trame_APRS_valide->Caption(), "");
  EXPECT_EQ(f.Label_lat_APRS->Caption(), "Latitude APRS: 00N00.00");
  EXPECT_EQ(f.etat.nb_trames_APRS, 2);
}

TEST_F(AprsDisplayTest, LinesThatDoNotHoldTheReportAreIgnored) {
  TForm1& f = form();
  receive(aprs_report() + "\r");
  const std::string lines[] = {
      "!4512.34N/00123.45E>045/012/A=001234",   // another symbol
      "!4512.34N\\00123.45EO045/012/A=001234",  // the alternate symbol table
      "!4512.34N/00123.45EO045/012",            // no altitude comment
      "!4512.34N/00123.45EO045/012/A=00123",    // altitude cut short
      aprs_report() + " !",                     // a later '!' is the one looked at
  };
  // The good report received first puts the count and the chart at 1, so a line wrongly accepted
  // would show as a 2 in either check.
  for (const std::string& line : lines) {
    receive(line + "\r");
    EXPECT_EQ(f.etat.nb_trames_APRS, 1) << line;
    EXPECT_EQ(f.series(21)->Count(), 1u) << line;
  }
}

// The telemetry frame and the report are separated by a blank in one line. Both counters and both
// charts must advance, so decoding one may not use up the line or end its handling.
TEST_F(AprsDisplayTest, ALineWithAFrameAndAReportDecodesBoth) {
  TForm1& f = form();
  receive(telemetry_frame({"001", "000", "000", "000", "000", "000", "000", "000"}) + " " + aprs_report() + "\r");
  EXPECT_EQ(f.etat.nb_trames_TLM, 1);
  EXPECT_EQ(f.label_mesure[0]->Caption(), "1:  91.6");
  EXPECT_EQ(f.etat.nb_trames_APRS, 1);
  EXPECT_EQ(f.Label_cap_APRS->Caption(), "Cap APRS: 045");
  EXPECT_EQ(f.series(1)->Count(), 1u);
  EXPECT_EQ(f.series(21)->Count(), 1u);
}

// Values go to the charts without a range check or wrap: 360 stays 360 and 999 is plotted as 999.
// The speed 007 is plotted and labelled as 7 but keeps its zeros in the APRS label.
TEST_F(AprsDisplayTest, CourseAndSpeedArePlottedAsNumbers) {
  TForm1& f = form();
  receive("!4512.34N/00123.45EO360/000/A=001234\r");
  receive("!4512.34N/00123.45EO999/007/A=001234\r");
  EXPECT_EXACT_EQ(f.series(21)->YValue(0), 360);
  EXPECT_EXACT_EQ(f.series(18)->YValue(0), 0);
  EXPECT_EXACT_EQ(f.series(21)->YValue(1), 999);
  EXPECT_EQ(f.Label_V_H->Caption(), "V Horizontale:7N");
  EXPECT_EQ(f.Label_Vitesse_APRS->Caption(), "Vitesse APRS (Noeuds): 007");
}

}  // namespace
}  // namespace vorn::testing
