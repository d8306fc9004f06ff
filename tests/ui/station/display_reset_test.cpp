// The display reset before a connection or a replay: what it empties, what
// it rewrites and what it leaves as it was.
#include <QJsonObject>

#include "app/display_dump.h"
#include "downlink_lines.h"
#include "station_fixture.h"
#include "xychart/xy_chart.h"
#include "tests/support/exact_eq.h"

namespace vorn::testing {
namespace {

// Runs RAZ_courbes on a window that already holds data and compares captions, chart counts and
// station counters before and after the call. fill() feeds the link first, so that an empty chart
// afterwards is the work of the reset. The two tables divide labels into those that must read a
// fixed text and those that must equal an earlier dump, which has to be taken between fill() and
// the reset. The second test repeats the reset with no names file written.
class DisplayResetTest : public StationTest {
 protected:
  // A telemetry frame, three fixes and a report, and the start of a line
  // that has not ended yet.
  void fill() {
    receive(telemetry_frame({"001", "002", "003", "004", "005", "006", "007", "008"}) + "\r");
    // The fixes differ in time by one second and in latitude by 0.02 minutes, and with the default
    // quality 1 they count as three valid ones.
    receive(Gga{.time = "101530.25"}.sentence() + "\r" + Gga{.time = "101531.25", .lat = "4851.2545"}.sentence() +
            "\r" + Gga{.time = "101532.25", .lat = "4851.2745"}.sentence() + "\r");
    receive(aprs_report() + "\r");
    // Left without its "\r" so that the reset falls in the middle of a reception.
    receive("{{A1 ");
  }
};

// Label name and its exact caption after the reset; the blanks at the end of a text are compared
// too.
const std::pair<const char*, const char*> kRewritten[] = {
    {"Label_nb_trames_GPGGA", "nb trames GPGGA:"}, {"Label_heure_GPS", "Heure GPS:"},
    {"Label_Lat", "Lat:    "},                     {"Label_Long", "Long: "},
    {"Label_Altitude", "altitude:"},               {"Label_V_H", "V Hor: "},
    {"Label_V_V", "V Vert: "},                     {"Label_route", "Route: "},
    {"Label_nb_sat", "Nb sat: "},                  {"Label_Lat_UTM", "Lat UTM:"},
    {"Label_Long_UTM", "Long UTM:"},               {"Label_nb_trames_APRS", "Nb trames APRS: "},
};

// Label_nb_trames_TLM belongs here although the GPGGA and APRS counters are rewritten, so the
// three counter labels do not behave alike.
const char* const kKept[] = {
    "Label_heure_TNC", "Label_status1", "Label_nb_trames_TLM", "Label_HDOP", "Label_distance_point_precedent",
    "Label_distance_totale_parcourue", "Label_distance_du_point_de_depart", "Label_lat_debut", "Label_Long_debut",
    "Label_lat_UTM_debut", "Label_long_UTM_debut", "label_validite_point", "Label_trame_APRS_valide",
    "Label_lat_APRS", "Label_longitude_APRS", "Label_cap_APRS", "Label_Vitesse_APRS", "Label_altitude_APRS_pieds",
    "Label_altitude_APRS_m", "Label_heure_debut", "Label_temps_ecoule", "Label_date", "Label1", "Label2", "Label3",
    "Label4", "Label5", "Label_lat_point_courant", "Label_Long_Point_courant", "Label_lat_XYChart",
    "Label_long_XYChart"};

TEST_F(DisplayResetTest, EmptiesTheChartsAndTheMemoAndRewritesTheLiveLabels) {
  std::string names;
  // Four rows for each voie, the name first. The file is written before form() is called, so that
  // the names are there when the window starts.
  for (int k = 1; k <= 16; ++k) names += "voie " + std::to_string(k) + "\r\nf\r\n0\r\n0\r\n";
  write_file("Equation.txt", names);
  TForm1& f = form();
  fill();
  // These three checks stop the test if fill() left nothing to clear, since the checks on
  // emptiness would then prove nothing.
  ASSERT_EQ(f.etat.nb_trames_TLM, 1);
  ASSERT_EQ(f.etat.nb_trames_GPGGA_valides, 3);
  ASSERT_GT(f.Memo_RX->Count(), 0);
  const QJsonObject before = display_dump(f).value(QStringLiteral("labels")).toObject();
  // One count serves for Series22 and Series23, which gain their points together, one each for a
  // fix.
  const std::size_t lat_points = f.series(22)->Count();
  const std::size_t track_points = f.XYChart1->Series(0).points().size();

  f.RAZ_courbes();

  // The captions count from 1 and the arrays from 0: for i = 3, index 2 must read "3: " and "voie
  // 3: ".
  for (int i = 1; i <= 10; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    EXPECT_EQ(f.label_mesure[k]->Caption(), std::to_string(i) + ": ");
    EXPECT_EQ(f.Label_mesure_resume[k]->Caption(), "voie " + std::to_string(i) + ": ");
  }
  // The reset stops at Series21; the latitude and longitude charts, 22 and 23, and the XY track
  // keep their points.
  for (int s = 1; s <= 21; ++s) EXPECT_EQ(f.series(s)->Count(), 0u) << "Series" << s;
  EXPECT_EQ(f.series(22)->Count(), lat_points);
  EXPECT_EQ(f.series(23)->Count(), lat_points);
  EXPECT_EQ(f.XYChart1->Series(0).points().size(), track_points);
  EXPECT_EQ(f.Memo_RX->Count(), 0);

  const QJsonObject after = display_dump(f).value(QStringLiteral("labels")).toObject();
  for (const auto& [name, text] : kRewritten)
    EXPECT_EQ(after.value(QString::fromLatin1(name)).toString(), QString::fromLatin1(text)) << name;
  for (const char* name : kKept)
    EXPECT_EQ(after.value(QString::fromLatin1(name)), before.value(QString::fromLatin1(name))) << name << " is kept";
  // Checked as a literal text as well: the label goes on showing the count from before the reset.
  EXPECT_EQ(f.Label_nb_trames_TLM->Caption(), "Nb trames TLM: 1");

  // No field of the station changes: the callers reset the counters.
  EXPECT_EQ(f.etat.nb_trames_TLM, 1);
  EXPECT_EQ(f.etat.nb_trames_GPGGA_valides, 3);
  EXPECT_EQ(f.etat.nb_trames_APRS, 1);
  // The names read from the file survive, which is what lets the summary labels be rewritten with
  // them.
  EXPECT_EQ(f.etat.nom_mesure[0], "voie 1");

  // The line that was being received lost its first part with the memo.
  receive("{{A1 000  000  000  000  000  000  000  000 OK\r");
  // Had the pending "{{A1 " been kept, this row would begin with it twice.
  EXPECT_EQ(f.Memo_RX->Lines().at(0), "{{A1 000  000  000  000  000  000  000  000 OK");
  EXPECT_EQ(f.etat.trame, "{{A1 000  000  000  000  000  000  000  000 OK");
  EXPECT_EQ(f.series(1)->Count(), 1u);
  EXPECT_EXACT_EQ(f.series(1)->XValue(0), 0) << "the first point after the reset is at x = 0";
}

// No Equation.txt is written here, so the name in front of the colon is empty: "voie 3: " becomes
// ": ".
TEST_F(DisplayResetTest, WithoutNamesTheSummaryLabelsReadAColonAndABlank) {
  TForm1& f = form();
  fill();
  f.RAZ_courbes();
  for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(f.Label_mesure_resume[k]->Caption(), ": ") << k + 1;
}

}  // namespace
}  // namespace vorn::testing
