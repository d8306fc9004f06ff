// GGA sentences arriving on the link: the fix labels, the UTM labels, the
// flight-path labels, the strip charts of the fix and the XY track plot.
#include <QJsonObject>
#include <set>

#include "app/display_dump.h"
#include "downlink_lines.h"
#include "text/ansi.h"
#include "station_fixture.h"
#include "xychart/xy_chart.h"
#include "tests/support/exact_eq.h"

namespace vorn::testing {
namespace {

using GgaDisplayTest = StationTest;

// Sends GGA sentences to the window, over the link or in a replayed file, and checks how far each
// one gets: layout check, quality, position, altitude, then projection and flight path. A sentence
// that stops on the way keeps what it has already shown, so the counts of the charts tell where it
// stopped. Labels are compared one by one or as the exact set that differs between two dumps. The
// counters, start point and previous fix carry over between sentences, so the order of the
// receives in a test matters.
const std::string kDeg = vcl::ansi(u8"°");
// Converted like the captions of the window, so that accented letters compare equal byte for byte.
const std::string kValidite = vcl::ansi(u8"Validité point: ");

// Returns a copy of the captions at this moment, which later sentences do not change.
QJsonObject labels_of(const TForm1& f) { return display_dump(f).value(QStringLiteral("labels")).toObject(); }

// Walks through the later dump, so a label that appears there for the first time counts as
// changed. The set makes the comparison independent of order.
std::set<std::string> changed_labels(const QJsonObject& before, const QJsonObject& after) {
  std::set<std::string> names;
  for (auto it = after.begin(); it != after.end(); ++it)
    if (before.value(it.key()) != it.value()) names.insert(it.key().toStdString());
  return names;
}

// One valid fix on a fresh window, followed through the labels and charts it touches. Its time,
// position and altitude are the defaults of Gga.
TEST_F(GgaDisplayTest, TheExampleSentenceShowsEveryFieldAndNothingElse) {
  TForm1& f = form();
  const QJsonObject before = labels_of(f);
  receive(Gga{}.sentence() + "\r");

  EXPECT_EQ(f.label_validite_point->Caption(), kValidite + "1");
  EXPECT_EQ(f.Label_nb_trames_GPGGA->Caption(), "Nb trames GGA valides:1");
  EXPECT_EQ(f.Label_heure_GPS->Caption(), "Heure GPS:10H15mn30.25s");
  EXPECT_EQ(f.Label_Lat->Caption(), "Lat: 48" + kDeg + "N51.2345mn");
  // The fraction of a minute becomes seconds: 51.2345 minutes is 51 minutes and 0.2345 * 60 =
  // 14.07 seconds.
  EXPECT_EQ(f.Label_lat_point_courant->Caption(), " Latitude: 48" + kDeg + "N51mn14.07sec");
  EXPECT_EQ(f.Label_Long->Caption(), "Long: 002" + kDeg + "E21.5678mn");
  EXPECT_EQ(f.Label_Long_Point_courant->Caption(), " Longitude: 002" + kDeg + "E21mn34.07sec");
  EXPECT_EQ(f.Label_nb_sat->Caption(), "Nb sat: 07");
  EXPECT_EQ(f.Label_HDOP->Caption(), "HDOP: 1.2");
  EXPECT_EQ(f.Label_Altitude->Caption(), "altitude:135.6M");
  // The longitude label takes the zone number and the easting, the latitude label the band letter
  // and the northing.
  EXPECT_EQ(f.Label_Long_UTM->Caption(), "long_UTM: 31 453012.80");
  EXPECT_EQ(f.Label_Lat_UTM->Caption(), "Lat_UTM:     U 5411413.50");
  // The start point is shown in a coarser form than it is charted: 48.90000000 here, against
  // 48.8539083 on Series22.
  EXPECT_EQ(f.Label_lat_debut->Caption(), "Latitude debut = 48.90000000");
  EXPECT_EQ(f.Label_Long_debut->Caption(), "Longitude debut = 2.35900000");
  EXPECT_EQ(f.Label_heure_debut->Caption(), "heure debut : 10H15mn30.25s");
  EXPECT_EQ(f.Label_temps_ecoule->Caption(), "0H");

  const std::set<std::string> expected = {
      "label_validite_point", "Label_nb_trames_GPGGA", "Label_heure_GPS", "Label_Lat", "Label_lat_point_courant",
      "Label_Long", "Label_Long_Point_courant", "Label_nb_sat", "Label_HDOP", "Label_Altitude",
      // the projection
      "Label_Long_UTM", "Label_Lat_UTM",
      // the flight path and the start point
      "Label_heure_debut", "Label_temps_ecoule", "Label_V_V", "Label_lat_UTM_debut", "Label_long_UTM_debut",
      "Label_distance_du_point_de_depart", "Label_distance_point_precedent", "Label_distance_totale_parcourue",
      "Label_lat_debut", "Label_Long_debut",
      // the receive path's line counter
      "Label1"};
  // Equality of the sets works both ways: a label that failed to change is found, and so is one
  // that changed without being listed.
  EXPECT_EQ(changed_labels(before, labels_of(f)), expected);

  ASSERT_EQ(f.series(3)->Count(), 1u);
  // Series3 charts the quality field, here 1.
  EXPECT_EXACT_EQ(f.series(3)->YValue(0), 1);
  EXPECT_EQ(f.series(3)->Label(0), "1");
  ASSERT_EQ(f.series(22)->Count(), 1u);
  // 51.2345 / 60 added to 48 degrees; the longitude is 2 + 21.5678 / 60 = 2.3594633.
  EXPECT_NEAR(f.series(22)->YValue(0), 48.8539083, 1e-7);
  EXPECT_NEAR(f.series(23)->YValue(0), 2.3594633, 1e-7);
  EXPECT_EXACT_EQ(f.series(20)->YValue(0), 135.6);
  EXPECT_EQ(f.series(20)->Label(0), "1");
  // Series17 carries the northing as the value of its point and the easting as the point's label.
  EXPECT_EXACT_EQ(f.series(17)->YValue(0), 5411413.5);
  EXPECT_EQ(f.series(17)->Label(0), "453012.80");
  // A GGA sentence adds nothing to these charts.
  for (int s : {1, 2, 18, 21}) EXPECT_EQ(f.series(s)->Count(), 0u) << "Series" << s;
  ASSERT_EQ(f.XYChart1->SerieCount(), 1);
  ASSERT_EQ(f.XYChart1->Series(0).points().size(), 1u);
  // Longitude is the X axis and latitude the Y axis.
  EXPECT_NEAR(f.XYChart1->Series(0).points()[0].X, 2.3594633, 1e-7);
  EXPECT_NEAR(f.XYChart1->Series(0).points()[0].Y, 48.8539083, 1e-7);
}

// Places in the north, the south and the west check the sign, the zone and the band. Zones are 6
// degrees wide and start at 180 west: 18.4 east gives (18.4 + 180) / 6 = 33.07, so zone 34, while
// 0.5 west gives 29.9, so zone 30.
TEST_F(GgaDisplayTest, ProjectionAndStartPointLabelsAcrossHemispheres) {
  TForm1& f = form();
  struct {
    Gga fix;
    const char* long_utm;
    const char* lat_utm;
    const char* lat_debut;
    const char* long_debut;
    // Decimal degrees, negative to the south and west, as the station keeps them; the charts are
    // compared with their absolute values.
    double lat_signed, long_signed;
  } cases[] = {
      {{.lat = "4500.0000", .lon = "00400.0000"},
       "long_UTM: 31 578815.30", "Lat_UTM:     T 4983436.80",
       "Latitude debut = 45.00000000", "Longitude debut = 4.00000000", 45, 4},
      {{.lat = "3354.0000", .ns = "S", .lon = "01824.0000"},
       "long_UTM: 34 259583.20", "Lat_UTM:     H 6245888.00",
       "Latitude debut = -33.90000000", "Longitude debut = 18.40000000", -33.9, 18.4},
      {{.lat = "4500.0000", .lon = "00030.0000", .ew = "W"},
       "long_UTM: 30 697038.30", "Lat_UTM:     T 4985991.00",
       "Latitude debut = 45.00000000", "Longitude debut = -0.50000000", 45, -0.5},
  };
  // The charts are not emptied between cases, so the newest point is at n - 1.
  std::size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.long_utm);
    // With the count left at 1 the next fix would be the second of its connection, and the start
    // labels would stay at the place before.
    f.etat.nb_trames_GPGGA_valides = 0;  // each fix starts a connection of its own
    receive(c.fix.sentence() + "\r");
    ++n;
    EXPECT_EQ(f.Label_Long_UTM->Caption(), c.long_utm);
    EXPECT_EQ(f.Label_Lat_UTM->Caption(), c.lat_utm);
    EXPECT_EQ(f.Label_lat_debut->Caption(), c.lat_debut);
    EXPECT_EQ(f.Label_Long_debut->Caption(), c.long_debut);
    EXPECT_DOUBLE_EQ(f.etat.lat_point_courant, c.lat_signed);
    EXPECT_DOUBLE_EQ(f.etat.long_point_courant, c.long_signed);
    // The charts and the track plot take the values without their sign.
    ASSERT_EQ(f.series(22)->Count(), n);
    EXPECT_DOUBLE_EQ(f.series(22)->YValue(n - 1), std::abs(c.lat_signed));
    EXPECT_DOUBLE_EQ(f.series(23)->YValue(n - 1), std::abs(c.long_signed));
    const TXYObject& p = f.XYChart1->Series(0).points().at(n - 1);
    EXPECT_DOUBLE_EQ(p.X, std::abs(c.long_signed));
    EXPECT_DOUBLE_EQ(p.Y, std::abs(c.lat_signed));
  }
}

// A short flight, one fix at a time, with the window on the page "XY".
class FlightPathTest : public GgaDisplayTest {
 protected:
  // The page with the track is made active in a visible window, because the tests count its
  // paints. The pump lets the first paints pass before a test takes its starting count.
  void SetUp() override {
    GgaDisplayTest::SetUp();
    TForm1& f = form();
    f.resize(1280, 720);
    f.show();
    f.PageControl1->SetActivePage(f.TabSheet23);
    pump(50);
  }
  // Fields not given here keep the defaults of Gga, among them N and E.
  static Gga fix(const char* time, const char* lat, const char* lon, const char* q, const char* alt) {
    return Gga{.time = time, .lat = lat, .lon = lon, .q = q, .alt = alt};
  }
  std::size_t xy_points() { return form().XYChart1->Series(0).points().size(); }
  // Arguments are the expected counts for northing (17), vertical speed (19), altitude (20) and
  // latitude (22). Series23, the longitude, must match Series22, so it has no argument of its own.
  void expect_counts(std::size_t s17, std::size_t s19, std::size_t s20, std::size_t s22) {
    TForm1& f = form();
    EXPECT_EQ(f.series(17)->Count(), s17);
    EXPECT_EQ(f.series(19)->Count(), s19);
    EXPECT_EQ(f.series(20)->Count(), s20);
    EXPECT_EQ(f.series(22)->Count(), s22);
    EXPECT_EQ(f.series(23)->Count(), s22);
  }
};

// Four fixes in a row, A to D. Each depends on the state left by the one before, so they cannot be
// reordered or tested apart.
TEST_F(FlightPathTest, SuccessiveFixesDriveTheFlightPathLabelsChartsAndTrack) {
  TForm1& f = form();
  // Starting value for the repaint checks; it is taken again after C, which does repaint.
  long paints = f.XYChart1->PaintCount();

  // A: the first valid fix of the connection.
  receive(fix("000100.00", "4500.0000", "00400.0000", "1", "500.0").sentence() + "\r");
  EXPECT_EQ(f.Label_nb_trames_GPGGA->Caption(), "Nb trames GGA valides:1");
  EXPECT_EQ(f.Label_heure_debut->Caption(), "heure debut : 00H01mn00.00s");
  EXPECT_EQ(f.Label_temps_ecoule->Caption(), "0H");
  // There is no earlier fix to measure from, so the speed is shown as zero and Series19 still gets
  // a point.
  EXPECT_EQ(f.Label_V_V->Caption(), "V Vert: 0.00m/s");
  EXPECT_EQ(f.Label_lat_UTM_debut->Caption(), "Lat UTM debut:  4983436.80");
  EXPECT_EQ(f.Label_long_UTM_debut->Caption(), "Long UTM debut:  578815.30");
  EXPECT_EQ(f.Label_distance_du_point_de_depart->Caption(), "Distance du point de depart:     0.0metres");
  EXPECT_EQ(f.Label_distance_point_precedent->Caption(), " Distance point precedent:     0.0metres");
  EXPECT_EQ(f.Label_distance_totale_parcourue->Caption(), "Distance totale parcourue:     0.0 metres");
  EXPECT_EQ(f.Label_lat_debut->Caption(), "Latitude debut = 45.00000000");
  EXPECT_EQ(f.Label_Long_debut->Caption(), "Longitude debut = 4.00000000");
  expect_counts(1, 1, 1, 1);
  EXPECT_EXACT_EQ(f.series(17)->YValue(0), 4983436.8);
  EXPECT_EQ(f.series(17)->Label(0), "578815.30");
  EXPECT_EXACT_EQ(f.series(19)->YValue(0), 0);
  EXPECT_EQ(f.series(19)->Label(0), "1");
  EXPECT_EXACT_EQ(f.series(20)->YValue(0), 500);
  EXPECT_EQ(xy_points(), 1u);
  EXPECT_EQ(f.XYChart1->PaintCount(), paints) << "the first valid fix adds its point without a repaint";

  // B: quality 2 while the count is 1 counts as a first fix again.
  receive(fix("000101.00", "4506.0000", "00406.0000", "2", "505.0").sentence() + "\r");
  // The second fix leaves the count at 1, and that is why the start point below moves to B and the
  // distances stay at zero.
  EXPECT_EQ(f.etat.nb_trames_GPGGA_valides, 1);
  EXPECT_EQ(f.Label_nb_trames_GPGGA->Caption(), "Nb trames GGA valides:1");
  EXPECT_EQ(f.label_validite_point->Caption(), kValidite + "2");
  EXPECT_EQ(f.Label_heure_debut->Caption(), "heure debut : 00H01mn00.00s") << "the start time is taken once";
  EXPECT_EQ(f.Label_V_V->Caption(), "V Vert: 0.00m/s");
  EXPECT_EQ(f.Label_lat_UTM_debut->Caption(), "Lat UTM debut:  4994647.70");
  EXPECT_EQ(f.Label_long_UTM_debut->Caption(), "Long UTM debut:  586545.90");
  EXPECT_EQ(f.Label_distance_du_point_de_depart->Caption(), "Distance du point de depart:     0.0metres");
  EXPECT_EQ(f.Label_distance_totale_parcourue->Caption(), "Distance totale parcourue:     0.0 metres");
  EXPECT_EQ(f.Label_lat_debut->Caption(), "Latitude debut = 45.10000000");
  EXPECT_EQ(f.Label_Long_debut->Caption(), "Longitude debut = 4.10000000");
  expect_counts(2, 2, 2, 2);
  EXPECT_EQ(f.series(20)->Label(1), "1") << "same label as the previous valid fix";
  EXPECT_EQ(f.series(22)->Label(1), "1");
  EXPECT_EQ(f.series(3)->Label(1), "2") << "Series3 counts the sentences that passed the check";
  EXPECT_EQ(xy_points(), 2u);
  EXPECT_EQ(f.XYChart1->PaintCount(), paints) << "no repaint while the count is 1";

  // C: the second valid fix, 76.4 m from B, 10 m higher after 2 s.
  receive(fix("000103.00", "4506.0300", "00406.0400", "1", "515.0").sentence() + "\r");
  EXPECT_EQ(f.Label_nb_trames_GPGGA->Caption(), "Nb trames GGA valides:2");
  // 515 - 505 = 10 m in the 2 s between 00:01:01 and 00:01:03.
  EXPECT_EQ(f.Label_V_V->Caption(), "V Vert: 5.00m/s");
  EXPECT_EQ(f.Label_lat_UTM_debut->Caption(), "Lat UTM debut:  4994647.70");
  // 0.03 minutes of latitude is about 55.6 m and 0.04 minutes of longitude at 45.1 degrees about
  // 52.5 m; the root of the sum of their squares is 76.4.
  EXPECT_EQ(f.Label_distance_du_point_de_depart->Caption(), "Distance du point de depart:    76.4metres");
  EXPECT_EQ(f.Label_distance_point_precedent->Caption(), " Distance point precedent:    76.4metres");
  // The way from A to B is not in the total, because B restarted the measurement.
  EXPECT_EQ(f.Label_distance_totale_parcourue->Caption(), "Distance totale parcourue:    76.4 metres");
  EXPECT_EQ(f.Label_lat_debut->Caption(), "Latitude debut = 45.10000000") << "start point kept";
  expect_counts(3, 3, 3, 3);
  EXPECT_EXACT_EQ(f.series(19)->YValue(2), 5);
  EXPECT_EQ(f.series(19)->Label(2), "2");
  EXPECT_EQ(f.series(17)->Label(2), "586597.60");
  EXPECT_EQ(xy_points(), 3u);
  EXPECT_GT(f.XYChart1->PaintCount(), paints) << "the second valid fix repaints the track";
  // The visible range must take in both B at 45.1 and C at 45 + 6.03 / 60 = 45.1005.
  EXPECT_LE(f.XYChart1->CurMinY(), 45.1);
  EXPECT_GE(f.XYChart1->CurMaxY(), 45.1005);
  paints = f.XYChart1->PaintCount();

  // D: quality 0 shows its quality and adds its 0 to Series3, nothing else.
  QJsonObject before = labels_of(f);
  receive(fix("000104.00", "4506.0600", "00406.0800", "0", "520.0").sentence() + "\r");
  EXPECT_EQ(f.label_validite_point->Caption(), kValidite + "0");
  // Label1 is the counter of received lines and moves with any line, valid fix or not.
  EXPECT_EQ(changed_labels(before, labels_of(f)), (std::set<std::string>{"label_validite_point", "Label1"}));
  ASSERT_EQ(f.series(3)->Count(), 4u);
  EXPECT_EXACT_EQ(f.series(3)->YValue(3), 0);
  // The label is the running number among the sentences that passed the layout check, so D is the
  // fourth although it is no valid fix.
  EXPECT_EQ(f.series(3)->Label(3), "4");
  expect_counts(3, 3, 3, 3);
  EXPECT_EQ(xy_points(), 3u);
  EXPECT_EQ(f.XYChart1->PaintCount(), paints);
}

// Spoils the quality, then the altitude, and checks that what came before the bad field stays,
// that what follows is left out, and that other data on the line or in the block is still handled.
TEST_F(FlightPathTest, AConversionErrorEndsTheSentenceButNotTheLineOrTheBlock) {
  TForm1& f = form();
  // Two good fixes set a distance of 76.4 m, against which the later totals can be read.
  receive(fix("000100.00", "4506.0000", "00406.0000", "1", "505.0").sentence() + "\r");
  receive(fix("000103.00", "4506.0300", "00406.0400", "1", "515.0").sentence() + "\r");
  ASSERT_EQ(f.Label_distance_totale_parcourue->Caption(), "Distance totale parcourue:    76.4 metres");

  // A quality that is not a digit: its label, then nothing more of the sentence.
  QJsonObject before = labels_of(f);
  // The report stands on the same line as the bad sentence, after it.
  receive(fix("000104.00", "4506.0600", "00406.0800", "X", "520.0").sentence() + " " + aprs_report() + "\r");
  EXPECT_EQ(f.label_validite_point->Caption(), kValidite + "X");
  EXPECT_EQ(f.series(3)->Count(), 2u) << "the quality does not convert: no point";
  // The sentence is counted as soon as it passes the layout check, before its quality is
  // converted; hence 3 here with 2 points on Series3.
  EXPECT_EQ(f.etat.nb_trames_GPGGA_conformes, 3);
  expect_counts(2, 2, 2, 2);
  // Looked up label by label and not as a whole set, because the report on the line changes labels
  // of its own.
  std::set<std::string> changed = changed_labels(before, labels_of(f));
  EXPECT_TRUE(changed.count("label_validite_point"));
  EXPECT_FALSE(changed.count("Label_heure_GPS"));
  EXPECT_FALSE(changed.count("Label_nb_trames_GPGGA"));
  EXPECT_EQ(f.etat.nb_trames_APRS, 1) << "the line's report is still decoded";
  EXPECT_EQ(f.Label_cap_APRS->Caption(), "Cap APRS: 045");

  // An altitude that does not convert: everything up to its label, then the
  // line's report and the next line of the same block.
  const std::string bad = fix("000105.00", "4506.0600", "00406.0800", "1", "1x5.5").sentence();
  const std::string next = fix("000107.00", "4506.0600", "00406.0800", "1", "525.0").sentence();
  const std::size_t painted = f.XYChart1->PaintCount();
  receive(bad + " " + aprs_report("000000") + "\r");
  // The valid count has already gone up when the altitude is read, so a fix with a bad altitude is
  // included in it.
  EXPECT_EQ(f.Label_nb_trames_GPGGA->Caption(), "Nb trames GGA valides:3");
  EXPECT_EQ(f.Label_heure_GPS->Caption(), "Heure GPS:00H01mn05.00s");
  EXPECT_EQ(f.Label_Lat->Caption(), "Lat: 45" + kDeg + "N06.0600mn");
  EXPECT_EQ(f.Label_Altitude->Caption(), "altitude:1x5.5M");
  // The counts show the order of the steps: the position is charted before the altitude fails,
  // while altitude, vertical speed and projection come after it and get no point.
  EXPECT_EQ(f.series(22)->Count(), 3u);
  EXPECT_EQ(f.series(20)->Count(), 2u) << "no altitude point";
  EXPECT_EQ(f.series(19)->Count(), 2u);
  EXPECT_EQ(f.series(17)->Count(), 2u);
  EXPECT_EQ(xy_points(), 3u) << "the track point comes before the altitude";
  pump(60);  // repaints are folded: the paint follows within the fold time
  EXPECT_GT(f.XYChart1->PaintCount(), painted);
  // A fix that stops at its altitude adds no distance.
  EXPECT_EQ(f.Label_distance_totale_parcourue->Caption(), "Distance totale parcourue:    76.4 metres");
  EXPECT_EQ(f.etat.nb_trames_APRS, 2);
  // The report was built with 000000 feet, which gives 0 m.
  EXPECT_EQ(f.Label_altitude_APRS_m->Caption(), "Altitude APRS (m):     0");

  // The bad sentence and the good one arrive in a single block, so the error in the first line
  // must not drop the second.
  receive(bad + "\r" + next + "\r");
  // The next fix is measured from the last fix that went through: 4 s and
  // 10 m after the second one, 76.4 m further.
  EXPECT_EQ(f.Label_nb_trames_GPGGA->Caption(), "Nb trames GGA valides:5");
  EXPECT_EQ(f.Label_Altitude->Caption(), "altitude:525.0M");
  // 525 - 515 = 10 m over the 4 s from 00:01:03 to 00:01:07; the bad fixes at 00:01:05 do not
  // serve as a starting point.
  EXPECT_EQ(f.Label_V_V->Caption(), "V Vert: 2.50m/s");
  EXPECT_EQ(f.Label_distance_point_precedent->Caption(), " Distance point precedent:    76.4metres");
  // The two legs read 76.4 each and the total 152.9, not 152.8, since the sum is made from values
  // finer than those shown: 76.43 twice is 152.86.
  EXPECT_EQ(f.Label_distance_totale_parcourue->Caption(), "Distance totale parcourue:   152.9 metres");
  EXPECT_EQ(f.Label_distance_du_point_de_depart->Caption(), "Distance du point de depart:   152.9metres");
  EXPECT_EQ(f.series(20)->Count(), 3u);
  EXPECT_TRUE(dialogs->messages.size() == 1 && dialogs->messages[0].caption == "Avertissement")
      << "no box besides the missing names file";
}

// The same two errors in a replayed file, where they must neither open a box nor end the replay.
TEST_F(GgaDisplayTest, AConversionErrorInAReplayEndsOnlyItsSentence) {
  TForm1& f = form();
  const std::string good1 = Gga{.time = "000100.00", .lat = "4506.0000", .lon = "00406.0000"}.sentence();
  const std::string bad_q = Gga{.time = "000101.00", .q = "?"}.sentence();
  const std::string bad_alt = Gga{.time = "000102.00", .alt = "-"}.sentence();
  const std::string good2 = Gga{.time = "000103.00", .lat = "4506.0300", .lon = "00406.0400", .alt = "-12.5"}.sentence();
  // Journal form: a header row, then rows that begin with a time and a blank before the received
  // text. The row with the bad altitude also carries an APRS report.
  write_file("vol.1", "Fichier de telemesure  station sol VORN\r\n12:00:00 " + good1 + "\r\n12:00:01 " + bad_q +
                          "\r\n12:00:02 " + bad_alt + " " + aprs_report() + "\r\n12:00:03 " + good2 + "\r\n");
  // The start-up may already have shown a box, so the number is compared with this one and not
  // with zero.
  const std::size_t boxes = dialogs->messages.size();
  replay("vol.1");
  EXPECT_EQ(dialogs->messages.size(), boxes) << "no error box";
  // The two good sentences and the one with the bad altitude; the one whose quality is "?" does
  // not reach this count.
  EXPECT_EQ(f.etat.nb_trames_GPGGA_valides, 3);
  EXPECT_EQ(f.etat.nb_trames_APRS, 1);
  EXPECT_EQ(f.Label_Altitude->Caption(), "altitude:-12.5M");
  // Only the two good sentences have an altitude that converts.
  ASSERT_EQ(f.series(20)->Count(), 2u);
  EXPECT_EXACT_EQ(f.series(20)->YValue(1), -12.5);
  // Measured straight from the first good fix to the last, past the two bad ones.
  EXPECT_EQ(f.Label_distance_totale_parcourue->Caption(), "Distance totale parcourue:    76.4 metres");
}

// Ends the line at different places in or after the HDOP and altitude fields. What was read is
// shown as it stands, followed by M for the altitude, whether or not it converts.
TEST_F(GgaDisplayTest, TheHdopAndAltitudeScansStopAtTheEndOfTheLine) {
  TForm1& f = form();
  // Stops just before the HDOP, so that each case supplies the rest of the line.
  const std::string head = "$GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07,";
  struct {
    std::string rest;
    const char* hdop;
    // The label shows the raw text even when no point follows: "35" without a decimal part is
    // displayed, but the case expects no altitude from it.
    const char* altitude;
    bool altitude_point;  // the altitude converts and the sentence goes on to the end
    double metres;
  } cases[] = {
      {"1.2,135.6,M", "HDOP: 1.2", "altitude:135.6M", true, 135.6},
      {"1.2,135.6", "HDOP: 1.2", "altitude:135.6M", true, 135.6},
      {"0.9,-12.5", "HDOP: 0.9", "altitude:-12.5M", true, -12.5},
      {"0.9,-0.5,", "HDOP: 0.9", "altitude:-0.5M", true, -0.5},
      {"0.9,0.0,", "HDOP: 0.9", "altitude:0.0M", true, 0},
      {"1.2", "HDOP: 1.2", "altitude:M", false, 0},
      {"", "HDOP: ", "altitude:M", false, 0},
      {"1.2,", "HDOP: 1.2", "altitude:M", false, 0},
      {"1.2,35", "HDOP: 1.2", "altitude:35M", false, 0},
      {"1.2,13a.5", "HDOP: 1.2", "altitude:13a.5M", false, 0},
      {"1.2,135.x", "HDOP: 1.2", "altitude:135.xM", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rest);
    // Emptied as a marker: the projection label is written after the altitude has converted, so
    // text in it shows that the sentence went on to the end.
    f.Label_Long_UTM->SetCaption("");
    const std::size_t points = f.series(20)->Count();
    receive(head + c.rest + "\r");
    EXPECT_EQ(f.Label_HDOP->Caption(), c.hdop);
    EXPECT_EQ(f.Label_Altitude->Caption(), c.altitude);
    // The chart grows from case to case, so the count is compared with the one taken just before
    // the line.
    EXPECT_EQ(f.series(20)->Count(), points + (c.altitude_point ? 1 : 0));
    if (c.altitude_point) {
      EXPECT_EXACT_EQ(f.series(20)->YValue(points), c.metres);
    }
    // Still empty exactly when the altitude did not convert.
    EXPECT_EQ(f.Label_Long_UTM->Caption().empty(), !c.altitude_point);
  }
  EXPECT_EQ(dialogs->messages.size(), 1u) << "only the missing names file";
}

// The first sentence has quality 0, so the valid fix that follows is no longer the first sentence
// of the run and no start time is taken.
TEST_F(GgaDisplayTest, WithoutAStartTimeTheHoursLabelShowsTheUtcHour) {
  TForm1& f = form();
  receive(Gga{.q = "0"}.sentence() + "\r");  // the first sentence of the run has no fix
  receive(Gga{}.sentence() + "\r");
  // The label still has its initial caption, which is its own name.
  EXPECT_EQ(f.Label_heure_debut->Caption(), "Label_heure_debut");
  // With a start time the first fix reads "0H"; without one the hour of 101530.25 itself appears.
  EXPECT_EQ(f.Label_temps_ecoule->Caption(), "10H");
}

// One sentence has empty fields. The other has a latitude one digit short, which moves the fields
// behind it by one character.
TEST_F(GgaDisplayTest, ASentenceThatFailsTheLayoutCheckOnlyCounts) {
  TForm1& f = form();
  const QJsonObject before = labels_of(f);
  receive("$GPGGA,,,,,,0,00,,,M,,M,,*66\r");
  receive(Gga{.lat = "4851.234"}.sentence() + "\r");
  // Received and conforming sentences are counted apart: both arrive, neither passes.
  EXPECT_EQ(f.etat.nb_trames_GPGGA_recues, 2);
  EXPECT_EQ(f.etat.nb_trames_GPGGA_conformes, 0);
  // Not even the validity label changes, since the quality is shown after the layout check.
  EXPECT_EQ(changed_labels(before, labels_of(f)), (std::set<std::string>{"Label1"}));
  EXPECT_EQ(f.series(3)->Count(), 0u);
}

}  // namespace
}  // namespace vorn::testing
