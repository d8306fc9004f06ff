// Telemetry frames arriving on the link: the measure labels, the status and
// counter labels and the sixteen measure charts.
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QThread>

#include "app/display_dump.h"
#include "downlink_lines.h"
#include "platform/vcl/widgets/repaint.h"
#include "station_fixture.h"

namespace vorn::testing {
namespace {

class TelemetryDisplayTest : public StationTest {
 protected:
  // Must run before form(), since the names are read at start-up. It names all sixteen measures,
  // so the labels of measures without a value in the frame can be checked as well.
  void with_names() {
    std::string file;
    for (int k = 1; k <= 16; ++k) file += "Voie" + std::to_string(k) + "\r\nformule\r\n1\r\n2\r\n";
    write_file("Equation.txt", file);
  }
};

// One frame and what it must show: eight raw fields of three hexadecimal digits, the texts with
// one decimal, and the values the charts keep unrounded.
struct FrameCase {
  const char* name;
  std::array<std::string, 8> raw;
  // Texts 1 to 7 are filled with blanks to at least five characters and text 8 is not: zero reads
  // "  0.0" for measure 4 but "0.0" for measure 8. Longer texts such as "19995.9" stay whole.
  std::array<const char*, 8> texts;  // the measure texts, fill included
  std::array<double, 8> values;      // the chart values
};

// The conversions are linear, so the zero and full-scale frames fix both ends. Measure 1 is 90 +
// 1.56256 x raw: 001 gives 91.56256, shown as " 91.6", and FFF (4095) gives 6488.6832. Measure 4
// is 4.883 x raw: 00A (10) gives 48.83. The mixed frame gives the fields different digits, so a
// swap between two fields would show.
const FrameCase kFrames[] = {
    {"all_zero",
     {"000", "000", "000", "000", "000", "000", "000", "000"},
     {" 90.0", "-231.0", "-228.8", "  0.0", "-230.0", "  0.0", "  0.0", "0.0"},
     {90, -231, -228.8, 0, -230, 0, 0, 0}},
    {"all_full_scale",
     {"FFF", "FFF", "FFF", "FFF", "FFF", "FFF", "FFF", "FFF"},
     {"6488.7", "1468.7", "1470.9", "19995.9", "1469.7", "19995.9", "19995.9", "112776.8"},
     {6488.6832, 1468.650225, 1470.850225, 19995.885, 1469.650225, 19995.885, 19995.885, 112776.7914}},
    {"mixed_digits",
     {"001", "ABC", "800", "00A", "C00", "010", "100", "002"},
     {" 91.6", "909.6", "621.2", " 48.8", "1045.0", " 78.1", "1250.0", "55.1"},
     {91.56256, 909.57114, 621.23264, 48.83, 1045.04896, 78.128, 1250.048, 55.08024}},
};

// One window takes all the frames, so counts run on: after the third frame the counter shows 3 and
// every series holds three points, the last one labelled "3".
TEST_F(TelemetryDisplayTest, AFrameWritesEveryMeasureLabelAndOnePointPerChart) {
  with_names();
  TForm1& f = form();
  int frames = 0;
  for (const FrameCase& c : kFrames) {
    SCOPED_TRACE(c.name);
    receive("12:00:00 " + telemetry_frame(c.raw) + "\r");
    ++frames;
    EXPECT_EQ(f.Label_status1->Caption(), "status = OK");
    for (int i = 1; i <= 8; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      EXPECT_EQ(f.label_mesure[k]->Caption(), std::to_string(i) + ": " + c.texts[k]) << "measure " << i;
      EXPECT_EQ(f.Label_mesure_resume[k]->Caption(), "Voie" + std::to_string(i) + ": " + c.texts[k]) << i;
    }
    // Measures 9 and 10 have labels but no value in the frame.
    EXPECT_EQ(f.label_mesure[8]->Caption(), "mesure9");
    // The name comes from the load at start-up; the frame adds no value after it.
    EXPECT_EQ(f.Label_mesure_resume[9]->Caption(), "Voie10: ");
    EXPECT_EQ(f.Label_nb_trames_TLM->Caption(), "Nb trames TLM: " + std::to_string(frames));
    EXPECT_EQ(f.etat.nb_trames_TLM, frames);
    // Series 9 to 16 get a null point per frame, which keeps index and label in step over the
    // sixteen charts.
    for (int s = 1; s <= 16; ++s) {
      teechart::TChartSeries* series = f.series(s);
      ASSERT_EQ(series->Count(), static_cast<std::size_t>(frames)) << "Series" << s;
      const std::size_t last = series->Count() - 1;
      EXPECT_EQ(series->Label(last), std::to_string(frames)) << "Series" << s;
      if (s <= 8) {
        EXPECT_FALSE(series->IsNull(last)) << "Series" << s;
        EXPECT_NEAR(series->YValue(last), c.values[static_cast<std::size_t>(s - 1)], 1e-6) << "Series" << s;
        EXPECT_EQ(series->PointColor(last), teechart::clRed);
      } else {
        EXPECT_TRUE(series->IsNull(last)) << "Series" << s << " gets a point without a value";
      }
    }
  }
  // The dump writes the points without a value as null, in step with the others.
  QJsonObject series = display_dump(f).value(QStringLiteral("series")).toObject();
  // The first and the last of the series without values stand for those between them.
  for (const char* name : {"Series9", "Series16"}) {
    QJsonArray y = series.value(QString::fromLatin1(name)).toObject().value(QStringLiteral("y")).toArray();
    ASSERT_EQ(y.size(), 3) << name;
    for (const QJsonValue& v : y) EXPECT_TRUE(v.isNull()) << name;
  }
  EXPECT_EQ(series.value(QStringLiteral("Series1")).toObject().value(QStringLiteral("labels")).toArray(),
            (QJsonArray{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

TEST_F(TelemetryDisplayTest, WithoutNamesTheSummaryLabelsStartWithTheColon) {
  TForm1& f = form();  // no names file: a warning, and empty names
  receive(telemetry_frame({"000", "000", "000", "000", "000", "000", "000", "000"}) + "\r");
  // Two blanks follow the colon: one from the separator, one from the fill of " 90.0".
  EXPECT_EQ(f.Label_mesure_resume[0]->Caption(), ":  90.0");
  EXPECT_EQ(f.Label_mesure_resume[7]->Caption(), ": 0.0");
  EXPECT_EQ(f.Label_mesure_resume[8]->Caption(), "Mesure 9:") << "measure 9 is not in the frame";
}

TEST_F(TelemetryDisplayTest, StatusShowsTheCharactersThatTheLineHolds) {
  TForm1& f = form();
  // The empty second argument leaves the status out, so each case can append its own before the
  // CR. The byte E9 must come through unchanged.
  const std::string frame = telemetry_frame({"000", "000", "000", "000", "000", "000", "000", "000"}, "");
  struct {
    std::string status;
    const char* caption;
  } cases[] = {{"OK", "status = OK"}, {"X", "status = X"}, {"", "status = "}, {"\xE9Z", "status = \xE9Z"}};
  for (const auto& c : cases) {
    receive(frame + c.status + "\r");
    EXPECT_EQ(f.Label_status1->Caption(), c.caption) << "status " << c.status;
  }
  EXPECT_EQ(f.etat.nb_trames_TLM, 4) << "a frame with a short status is still a frame";
}

// A valid first frame sets the state to compare with: measure 1 shows 91.6 and each series has one
// point. The refused lines mostly carry 000 in field 1, so decoding one would show 90.0, raise the
// counter and add points.
TEST_F(TelemetryDisplayTest, AFrameThatDoesNotFitChangesNothing) {
  TForm1& f = form();
  receive(telemetry_frame({"001", "001", "001", "001", "001", "001", "001", "001"}) + "\r");
  const std::string good = telemetry_frame({"000", "000", "000", "000", "000", "000", "000", "000"});
  std::vector<std::pair<std::string, std::string>> lines;
  for (std::size_t field = 0; field < 8; ++field) {
    std::array<std::string, 8> raw{"000", "000", "000", "000", "000", "000", "000", "000"};
    // One lower-case digit is enough to refuse the frame, whichever field holds it.
    raw[field] = "0a0";
    lines.emplace_back("lower-case digit in field " + std::to_string(field + 1), telemetry_frame(raw));
  }
  lines.emplace_back("letter beyond F", telemetry_frame({"000", "000", "000", "000", "000", "000", "000", "G00"}));
  // Field 8 takes characters 40 to 42 counted from 0, so a cut to 42 characters leaves two of its
  // three digits.
  lines.emplace_back("line ends inside field 8", good.substr(0, 42));
  // The last opening counts: the complete frame before it does not save the line.
  lines.emplace_back("second opening without a frame", good + " {{");
  for (const auto& [why, line] : lines) {
    receive(line + "\r");
    EXPECT_EQ(f.etat.nb_trames_TLM, 1) << why;
    EXPECT_EQ(f.label_mesure[0]->Caption(), "1:  91.6") << why;
    EXPECT_EQ(f.Label_nb_trames_TLM->Caption(), "Nb trames TLM: 1") << why;
    for (int s = 1; s <= 16; ++s) EXPECT_EQ(f.series(s)->Count(), 1u) << why << ", Series" << s;
  }
  // A valid frame after the second opening is the one decoded.
  receive(telemetry_frame({"FFF", "000", "000", "000", "000", "000", "000", "000"}) + " " + good + "\r");
  // The first frame on the line has FFF and would have shown 6488.7. The line adds one to the
  // counter although it holds two frames.
  EXPECT_EQ(f.label_mesure[0]->Caption(), "1:  90.0");
  EXPECT_EQ(f.etat.nb_trames_TLM, 2);
}

TEST_F(TelemetryDisplayTest, TheValuesAreOnScreenBeforeTheReceiveEventEnds) {
  TForm1& f = form();
  // A hidden window is not painted, so the paint count below needs it shown.
  f.show();
  pump(60);
  QThread::msleep(60);  // the last paint is older than the folding interval
  // Taken after the event loop has run and flushed, so that the start-up paints are not counted.
  const long paints = vcl::real_paint_count();
  receive(telemetry_frame({"001", "000", "000", "000", "000", "000", "000", "000"}) + "\r");
  // No event loop has run: the decoder itself put the value into the widget.
  EXPECT_EQ(f.label_mesure[0]->label()->text(), QStringLiteral("1:  91.6"));
  // One paint serves the whole frame, although it writes the status, the counter and many measure
  // labels.
  EXPECT_EQ(vcl::real_paint_count(), paints + 1);
}

}  // namespace
}  // namespace vorn::testing
