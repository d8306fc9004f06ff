// The GPX and KML writers: the texts they escape, the times they write, and
// the files read back by an independent reader (gpsbabel) with every point.
#include "track/track_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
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

TEST(XmlText, EscapesAndConvertsLatin1) {
  EXPECT_EQ(track::xml_text("a<b>&\"c\""), "a&lt;b&gt;&amp;&quot;c&quot;");
  EXPECT_EQ(track::xml_text("D\xE9part"), "D\xC3\xA9part");  // Latin-1 e acute in UTF-8
  EXPECT_EQ(track::xml_text(std::string("x\x01y\x1Az\x85", 6)), "x?y?z?");
  EXPECT_EQ(track::xml_text("tab\there"), "tab\there");
}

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
      std::ofstream f(gpx);
      track::write_gpx(f, pts);
    }
    {
      std::ofstream f(kml);
      track::write_kml(f, pts, {{"A", "", 45.5, 4.5, 10.0}, {"B & C", "d", -33.9, 18.4, std::nullopt}});
    }
    const std::vector<std::string> g = gpsbabel_rows("-t", "gpx", gpx);
    ASSERT_EQ(g.size(), pts.size());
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
