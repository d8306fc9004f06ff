// The GPX and KML writers: the texts they escape, the times they write, and
// the files read back by an independent reader (gpsbabel) with every point.
#include "track/track_export.h"
#include "tests/support/case_print.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(Iso8601, DatesAndTimesOfDay) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0, "1970-01-01T00:00:00Z"},
      {951782400 + 36930.25, "2000-02-29T10:15:30.25Z"},  // a leap day
      {1798761599, "2026-12-31T23:59:59Z"},
      {1798761599.999, "2027-01-01T00:00:00Z"},  // hundredths rounded, carried into the next day
      {-1, "1969-12-31T23:59:59Z"},
  };
  for (const auto& [t, text] : cases) EXPECT_EQ(track::iso8601_utc(t), text) << t;
}

// The time's text as it was first written: the civil date of the day count,
// the year through std::to_chars, every field by division.
std::string iso8601_reference(double seconds) {
  // Rounding to hundredths comes before any split, so a carry runs through all the fields:
  // 1798761599.999 becomes 179876160000, which is exactly 20819 days with nothing left for the
  // time of day.
  const long long centis = std::llround(seconds * 100.0);
  long long days = centis / 8640000;
  long long rest = centis % 8640000;
  // Integer division truncates toward zero, so a time before 1970 can leave a negative rest. For
  // -1 s, days is 0 and rest is -100; borrowing a day gives day -1 and 8639900, which reads
  // 23:59:59.
  if (rest < 0) {
    rest += 8640000;
    days -= 1;
  }
  // Moves day 0 to 1 March of year 0. In years that start in March the leap day comes last, so the
  // steps below need no leap-year test.
  const long long z = days + 719468;
  // Eras are 400 years of 146097 days, rounded down: z = -1 must give era -1 and doe 146096, where
  // plain division would give era 0 and a negative doe.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days so that dividing by 365 gives 0 to 399. The last term matters on the
  // era's final day: doe 146096 gives 145999 / 365 = 399, where 146000 would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0. For 29 February, doy 365 gives mp 11, then d = 365 - 337 + 1 =
  // 29 and m = 2.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next civil year.
  const long long y = static_cast<long long>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
  std::string year = std::to_string(y);
  // Years 0 to 999 are padded to four digits; a negative year keeps its sign and gets no padding,
  // so the year before 0 is written -1.
  if (y >= 0 && year.size() < 4) year.insert(0, 4 - year.size(), '0');
  char tail[32];
  const auto secs = static_cast<unsigned>(rest / 100);
  const auto cs = static_cast<unsigned>(rest % 100);
  std::snprintf(tail, sizeof tail, "-%02u-%02uT%02u:%02u:%02u", m, d, secs / 3600, secs / 60 % 60, secs % 60);
  std::string text = year + tail;
  if (cs != 0) {
    std::snprintf(tail, sizeof tail, ".%02u", cs);
    text += tail;
  }
  return text + "Z";
}

// Times at the edges of days, months, years and leap days (2000 and 2024 are
// leap years, 2100 is not), before 1970, before the year 1000 and year 0, and
// where the hundredths round into the next second, minute or day: alone, and
// as a track's points, where the date is kept from the point before (a date
// kept too long would show when the day changes, back and forth).
TEST(Iso8601, SameTextAsTheCivilDateFormulaAtEveryEdge) {
  std::vector<double> times;
  const double days[] = {0, -1, 1, 10956, 11015, 11016, 11017, 19781, 19782, 19783, 20088, 20454, 47540, 47541,
                         -719528, -719529, -719162, -354285, -365, 2932896, -25567, 106751991};
  for (double day : days)
    for (double s : {0.0, 0.004, 0.005, 0.006, 0.25, 59.995, 99.995, 3599.994, 3599.995, 43200.0, 86399.99,
                     86399.994, 86399.995, 86399.999, -0.004, -0.005, -0.006, -0.995, -1.0})
      times.push_back(day * 86400 + s);
  // The fixed seed gives the same times on every run, so a failure can be repeated.
  std::uint64_t r = 0x9E3779B97F4A7C15ULL;
  for (int i = 0; i < 20000; ++i) {
    r = r * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift leaves 44 bits, so the cast cannot turn negative. The times are whole hundredths
    // from -1000000000 s to just under 3000000000 s.
    times.push_back(static_cast<double>(static_cast<std::int64_t>(r >> 20) % 400000000000LL - 100000000000LL) / 100.0);
  }
  std::vector<track::TrackPoint> track;
  std::string expected;
  for (double t : times) {
    ASSERT_EQ(track::iso8601_utc(t), iso8601_reference(t)) << vorn::testing::all_digits(t);
    track.push_back(track::TrackPoint{1.5, -2.5, std::nullopt, t});
    expected += "      <trkpt lat=\"1.50000000\" lon=\"-2.50000000\"><time>" + iso8601_reference(t) +
                "</time></trkpt>\n";
  }
  std::ostringstream out;
  track::write_gpx(out, track);
  const std::string s = out.str();
  // The 9 skips the tag and its newline. Comparing the whole segment also catches a missing, extra
  // or reordered point.
  const std::size_t from = s.find("<trkseg>\n") + 9;
  EXPECT_EQ(s.substr(from, s.find("    </trkseg>") - from), expected);
}

TEST(XmlText, EscapesAndConvertsLatin1) {
  EXPECT_EQ(track::xml_text("a<b>&\"c\""), "a&lt;b&gt;&amp;&quot;c&quot;");
  EXPECT_EQ(track::xml_text("D\xE9part"), "D\xC3\xA9part");  // Latin-1 e acute in UTF-8
  EXPECT_EQ(track::xml_text(std::string("x\x01y\x1Az\x85", 6)), "x?y?z?");
  EXPECT_EQ(track::xml_text("tab\there"), "tab\there");
}

// Builds points one second apart from 23:56:40 on 2026-12-31. Every third point, starting with the
// first, has no altitude, and from index 200 the date is 2027-01-01, so a long flight crosses
// midnight.
std::vector<track::TrackPoint> flight(int n) {
  std::vector<track::TrackPoint> pts;
  for (int i = 0; i < n; ++i) {
    track::TrackPoint p{48.85 + i * 0.001, -2.35 - i * 0.002, std::nullopt, 1798761400.0 + i};
    if (i % 3 != 0) p.altitude = 100.0 + i;
    pts.push_back(p);
  }
  return pts;
}

TEST(Gpx, WritesTrackPointsWithElevationAndTime) {
  std::ostringstream out;
  track::write_gpx(out, flight(2), "vorn-decode", "Vol <1>");
  const std::string s = out.str();
  EXPECT_NE(s.find("<gpx version=\"1.1\" creator=\"vorn-decode\""), std::string::npos);
  EXPECT_NE(s.find("<name>Vol &lt;1&gt;</name>"), std::string::npos);
  EXPECT_NE(s.find("<trkpt lat=\"48.85000000\" lon=\"-2.35000000\"><time>2026-12-31T23:56:40Z</time></trkpt>"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("<trkpt lat=\"48.85100000\" lon=\"-2.35200000\"><ele>101.00</ele><time>2026-12-31T23:56:41Z</time>"),
            std::string::npos)
      << s;
  EXPECT_EQ(s.substr(s.size() - 16), "  </trk>\n</gpx>\n");
}

TEST(Kml, LinesFirstThenPlacemarksHeldAside) {
  std::ostringstream out;
  {
    track::KmlWriter w(out, "VORN");
    w.set_next_line_name("j.1");
    w.point({45, 4, 100.0, {}});
    // Written between two points of j.1: the coordinates check below needs those points on
    // adjacent lines, so the placemark must not split the line.
    w.placemark({"APRS 1", "cap 45", 45.1, 4.1, 200.0});
    w.point({45.01, 4.01, 110.0, {}});
    w.end_line();
    w.set_next_line_name("j.2");
    w.point({46, 5, std::nullopt, {}});
    w.finish();
  }
  const std::string s = out.str();
  const auto first_line = s.find("<name>j.1</name>");
  const auto second_line = s.find("<name>j.2</name>");
  const auto placemark = s.find("<name>APRS 1</name>");
  ASSERT_NE(first_line, std::string::npos);
  ASSERT_NE(second_line, std::string::npos);
  ASSERT_NE(placemark, std::string::npos);
  EXPECT_LT(first_line, second_line);
  EXPECT_LT(second_line, placemark) << "placemarks come after the lines";
  EXPECT_NE(s.find("4.00000000,45.00000000,100.00\n          4.01000000,45.01000000,110.00\n"), std::string::npos)
      << s;
  EXPECT_NE(s.find("<altitudeMode>absolute</altitudeMode>"), std::string::npos);
  EXPECT_NE(s.find("<coordinates>4.10000000,45.10000000,200.00</coordinates>"), std::string::npos);
  EXPECT_EQ(s.substr(s.size() - 19), "</Document>\n</kml>\n");
}

// Reads a file with gpsbabel and gives its unicsv rows (header dropped).
std::vector<std::string> gpsbabel_rows(const std::string& flag, const std::string& format, const std::string& path) {
  // Error output is merged into the rows, so gpsbabel's messages count as rows too. The quotes
  // allow spaces in the path, but the path must not hold a single quote.
  const std::string cmd = "gpsbabel " + flag + " -i " + format + " -f '" + path + "' -o unicsv -F - 2>&1";
  std::vector<std::string> rows;
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return rows;
  std::array<char, 4096> buf;
  while (std::fgets(buf.data(), buf.size(), p)) {
    std::string line(buf.data());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    rows.push_back(line);
  }
  ::pclose(p);
  if (!rows.empty()) rows.erase(rows.begin());
  return rows;
}

class ReadBack : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("gpsbabel -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "gpsbabel is not installed";
    // The process id keeps test processes running at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("vorn-track-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ReadBack, GpsbabelFindsEveryPointOfTheGpxAndKml) {
  for (int n : {1, 2, 500}) {
    SCOPED_TRACE(n);
    const std::vector<track::TrackPoint> pts = flight(n);
    const std::string gpx = (dir_ / "t.gpx").string();
    const std::string kml = (dir_ / "t.kml").string();
    {
      // The inner blocks close each file, and so flush it, before gpsbabel opens it.
      std::ofstream f(gpx);
      track::write_gpx(f, pts);
    }
    {
      std::ofstream f(kml);
      track::write_kml(f, pts, {{"A", "", 45.5, 4.5, 10.0}, {"B & C", "d", -33.9, 18.4, std::nullopt}});
    }
    const std::vector<std::string> g = gpsbabel_rows("-t", "gpx", gpx);
    ASSERT_EQ(g.size(), pts.size());
    // Cuts the last row at its third comma, leaving number, latitude and longitude. std::to_string
    // gives six decimals, so nine characters hold 49.349000 and -3.348000 whole.
    EXPECT_EQ(g.back().substr(0, g.back().find(',', g.back().find(',', g.back().find(',') + 1) + 1)),
              std::to_string(n) + "," + std::to_string(pts.back().latitude).substr(0, 9) + "," +
                  std::to_string(pts.back().longitude).substr(0, 9));
    EXPECT_EQ(gpsbabel_rows("-t", "kml", kml).size(), pts.size());
    const std::vector<std::string> w = gpsbabel_rows("-w", "kml", kml);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_NE(w[1].find("B & C"), std::string::npos) << w[1];
  }
}

}  // namespace
