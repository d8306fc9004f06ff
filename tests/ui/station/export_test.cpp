// The track of the page "XY" saved as GPX or KML.
#include <QFile>
#include <QProcess>
#include <regex>

#include "station_fixture.h"
#include "xychart/xy_chart.h"

namespace vorn::testing {
namespace {

constexpr int kHangMs = 300000;  // a bound on a wait for an event that only a hang reaches

using ExportTest = StationTest;

// The search resumes one character after each hit, so overlapping matches count as well: "aa" is
// found twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(ExportTest, TheTrackOfAFlightGoesToGpxWithSignsTimesAndAltitudes) {
  TForm1& f = form();
  replay(source_path("tests/data/flight_short.1"));
  dialogs->messages.clear();  // the start-up's warning about the names file
  ASSERT_EQ(f.XYChart1->Series(0).Count(), 120);
  // The answer has to be queued before the click, which asks for the file name and writes the file
  // before it returns.
  dialogs->file_answers.push_back({true, "vol.gpx"});
  f.Button_export->Click();
  const std::string gpx = read_file("vol.gpx");
  // The track; before it the landing prediction's waypoints and route.
  const std::string trk = gpx.substr(gpx.find("<trk>"));
  EXPECT_EQ(count(gpx, "<trkpt "), 120u);
  // Counted from <trk> on, so that nothing in the waypoints or the route can add to the figure.
  EXPECT_EQ(count(trk, "<ele>"), 120u);
  EXPECT_EQ(count(trk, "<time>"), 120u);
  EXPECT_NE(gpx.find("<wpt "), std::string::npos);
  EXPECT_LT(gpx.find("<rte>"), gpx.find("<trk>"));
  // 48 degrees 51.2345 minutes: 51.2345 / 60 = 0.8539083. The closing quote is left out of the
  // search, so more decimals may follow.
  EXPECT_NE(gpx.find("lat=\"48.8539083"), std::string::npos) << gpx.substr(0, 600);
  EXPECT_NE(gpx.find("T10:15:30"), std::string::npos);
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_NE(dialogs->messages[0].text.find("120 points"), std::string::npos);
  // Read back by an independent tool when it is there.
  QProcess babel;
  babel.start(QStringLiteral("gpsbabel"), {QStringLiteral("-t"), QStringLiteral("-i"), QStringLiteral("gpx"), QStringLiteral("-f"),
                                           QStringLiteral("vol.gpx"), QStringLiteral("-o"),
                                           QStringLiteral("unicsv"), QStringLiteral("-F"), QStringLiteral("-")});
  // When the tool is not installed the start fails and the check is skipped, not failed.
  if (babel.waitForStarted(kHangMs) && babel.waitForFinished(kHangMs)) {
    const QByteArray out = babel.readAllStandardOutput();
    EXPECT_EQ(out.count('\n'), 121) << out.left(300).constData();  // a header and the points
  }
}

TEST_F(ExportTest, SouthernWesternFixesAndKml) {
  TForm1& f = form();
  dialogs->messages.clear();
  // South and west must come out negative: 33 degrees 54 minutes is -33.9 and 18 degrees 24
  // minutes is -18.4. The altitude is below zero too, so its sign is tested as well.
  receive("$GPGGA,101530.25,3354.0000,S,01824.0000,W,1,07,1.2,-12.5,M,47.3,M,,*6D\r"
          "$GPGGA,101531.25,3354.0060,S,01824.0060,W,1,07,1.2,-11.5,M,47.3,M,,*6D\r");
  // The extension in capitals must still select KML.
  dialogs->file_answers.push_back({true, "vol.KML"});
  f.Button_export->Click();
  const std::string kml = read_file("vol.KML");
  EXPECT_NE(kml.find("<kml"), std::string::npos);
  // KML puts the longitude before the latitude, the reverse of the sentence received.
  EXPECT_NE(kml.find("-18.40000000,-33.90000000,-12.50"), std::string::npos) << kml;
  EXPECT_NE(kml.find("absolute"), std::string::npos);
}

TEST_F(ExportTest, AFlightAcrossMidnightUtcMovesToTheNextDay) {
  TForm1& f = form();
  receive("$GPGGA,235959.00,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,47.3,M,,*6D\r"
          "$GPGGA,000001.00,4851.2400,N,00221.5700,E,1,07,1.2,136.6,M,47.3,M,,*6D\r");
  const std::vector<track::TrackPoint> points = f.trace_pour_export();
  ASSERT_EQ(points.size(), 2u);
  ASSERT_TRUE(points[0].time && points[1].time);
  // The sentences carry no date, so the times of day alone would give 1 - 86399 = -86398 s; adding
  // a day of 86400 s gives the 2 s that really passed.
  EXPECT_DOUBLE_EQ(*points[1].time - *points[0].time, 2.0);
  EXPECT_NEAR(*points[0].altitude, 135.6, 1e-4);
}

TEST_F(ExportTest, NothingToExportAndCancel) {
  TForm1& f = form();
  dialogs->messages.clear();
  f.Button_export->Click();
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_TRUE(dialogs->file_requests_seen.empty()) << "no dialog without points";
  receive("$GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,47.3,M,,*6D\r");
  f.Button_export->Click();  // the dialog is cancelled
  // The single request comes from this second click, as the first one stopped at its message.
  EXPECT_EQ(dialogs->file_requests_seen.size(), 1u);
  EXPECT_FALSE(QFile::exists(QStringLiteral("trajectoire.gpx")));
}

}  // namespace
}  // namespace vorn::testing
