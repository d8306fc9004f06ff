// vorn-decode and the station window agree: a journal replayed by the
// station (offscreen, its displays dumped as JSON) and decoded by vorn-decode
// gives the same last fix, distances and counts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <array>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "text/number_text.h"
#include "tests/support/exact_eq.h"

namespace {

namespace fs = std::filesystem;

using vorn::testing::read_file;

// Made absolute because the station is started after a cd into the test's own directory, where a
// relative path would lead nowhere.
std::string source_path(const std::string& rel) { return fs::absolute(vorn::testing::source_path(rel)).string(); }

// Runs a shell command, gives its standard output and sets `status`.
std::string run(const std::string& cmd, int& status) {
  std::string out;
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) {
    status = -1;
    return out;
  }
  std::array<char, 65536> buf;
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
  // pclose waits for the command to end and gives a wait status, not an exit code; 0 still means a
  // normal exit with code 0.
  status = ::pclose(p);
  return out;
}

// A label's text as the dump has it: each character one Latin-1 byte.
std::string label(const QJsonObject& dump, const char* name) {
  // A missing label fails the test here and gives an empty text, as value() on an absent key
  // yields an undefined value, not a string.
  const QJsonValue v = dump.value(QStringLiteral("labels")).toObject().value(QString::fromLatin1(name));
  EXPECT_TRUE(v.isString()) << name;
  return v.toString().toLatin1().toStdString();
}

// expect_agreement runs both programs on one journal, the station through its dump and vorn-decode
// through its JSON lines, and compares the station's final displays with the last GGA frame and
// the frame counts. The process id in the directory's name keeps test processes that run at the
// same time apart; within a process the tests take turns and TearDown clears the directory.
class StationAgreement : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vorn-decode-e2e-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  QJsonObject station_dump(const std::string& journal) {
    const std::string dump = (dir_ / "dump.json").string();
    int status = 0;
    // The paths stand in single quotes, so none may contain one. No test writes the station.ini
    // named here. Standard error is merged in, to be shown when the run fails.
    const std::string cmd = "cd '" + dir_.string() + "' && QT_QPA_PLATFORM=offscreen VORN_STATION_SETTINGS='" +
                            (dir_ / "station.ini").string() + "' '" VORN_STATION_EXE "' --replay '" + journal +
                            "' --dump '" + dump + "' --quit-after 0 2>&1";
    const std::string out = run(cmd, status);
    EXPECT_EQ(status, 0) << out;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(read_file(dump)));
    EXPECT_TRUE(doc.isObject()) << out;
    return doc.object();
  }

  // The decoded frames, one JSON object each.
  std::vector<QJsonObject> decoded(const std::string& journal) {
    int status = 0;
    // Without 2>&1, unlike the station's run, because each line of out is parsed as JSON and a
    // message among them would fail the test.
    const std::string out = run("'" VORN_DECODE_EXE "' -q --format jsonl '" + journal + "'", status);
    EXPECT_EQ(status, 0);
    std::vector<QJsonObject> frames;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(line));
      EXPECT_TRUE(d.isObject()) << line;
      frames.push_back(d.object());
    }
    return frames;
  }

  // expected_fixes is a count fixed by the caller, so the two programs cannot pass by agreeing on
  // too few fixes. The frames are tallied by kind first, then the last GGA frame is held against
  // the labels, which show the state at the end of the replay.
  void expect_agreement(const std::string& journal, int expected_fixes) {
    const QJsonObject dump = station_dump(journal);
    const std::vector<QJsonObject> frames = decoded(journal);
    QJsonObject last;
    int fixes = 0, valid = 0, tlm = 0, aprs = 0;
    for (const QJsonObject& f : frames) {
      const QString kind = f.value(QStringLiteral("kind")).toString();
      if (kind == QStringLiteral("TLM")) ++tlm;
      if (kind == QStringLiteral("APRS")) ++aprs;
      if (kind != QStringLiteral("GGA")) continue;
      ++fixes;
      if (f.value(QStringLiteral("quality")).toString() == QStringLiteral("1")) ++valid;
      last = f;
    }
    // ASSERT, because the checks below read last, and a missing key would quietly read as 0.
    ASSERT_EQ(fixes, expected_fixes);
    auto num = [&](const char* key) { return last.value(QString::fromLatin1(key)).toDouble(); };

    const QJsonObject state = dump.value(QStringLiteral("state")).toObject();
    EXPECT_EQ(state.value(QStringLiteral("nb_trames_TLM")).toInt(), tlm);
    EXPECT_EQ(state.value(QStringLiteral("nb_trames_APRS")).toInt(), aprs);
    EXPECT_EQ(state.value(QStringLiteral("nb_trames_GPGGA_valides")).toInt(), valid);
    EXPECT_NEAR(state.value(QStringLiteral("distance_totale_parcourue")).toDouble(), num("distance_total_m"), 1e-6);

    // The altitude label shows the sentence's text: "altitude:" + text + "M".
    const std::string altitude = label(dump, "Label_Altitude");
    ASSERT_GT(altitude.size(), 10u);
    // "altitude:" takes 9 characters and "M" one, hence 9 and size - 10: "altitude:150.5M" has 15
    // characters and gives "150.5".
    EXPECT_EXACT_EQ(std::strtod(altitude.substr(9, altitude.size() - 10).c_str(), nullptr), num("altitude_m")) << altitude;
    EXPECT_EQ(label(dump, "Label_V_V"), "V Vert: " + vcl::fixed_text(num("vertical_speed_m_s"), 2, 4) + "m/s");
    const std::string band = last.value(QStringLiteral("utm_band")).toString().toStdString();
    EXPECT_EQ(label(dump, "Label_Long_UTM"), "long_UTM: " + std::to_string(last.value(QStringLiteral("utm_zone")).toInt()) +
                                                 " " + vcl::fixed_text(num("utm_easting"), 2, 9));
    EXPECT_EQ(label(dump, "Label_Lat_UTM"), "Lat_UTM:     " + band + " " + vcl::fixed_text(num("utm_northing"), 2, 9));
    EXPECT_EQ(label(dump, "Label_distance_du_point_de_depart"),
              "Distance du point de depart:  " + vcl::fixed_text(num("distance_start_m"), 1, 6) + "metres");
    EXPECT_EQ(label(dump, "Label_distance_point_precedent"),
              " Distance point precedent:  " + vcl::fixed_text(num("distance_previous_m"), 1, 6) + "metres");
    EXPECT_EQ(label(dump, "Label_distance_totale_parcourue"),
              "Distance totale parcourue:  " + vcl::fixed_text(num("distance_total_m"), 1, 6) + " metres");

    // The last point of the XY track: unsigned longitude and latitude.
    const QJsonArray track = dump.value(QStringLiteral("xycharts"))
                                 .toObject()
                                 .value(QStringLiteral("XYChart1"))
                                 .toObject()
                                 .value(QStringLiteral("series"))
                                 .toArray()
                                 .at(0)
                                 .toArray();
    ASSERT_FALSE(track.isEmpty());
    const QJsonArray xy = track.last().toArray();
    // The absolute value lets western and southern fixes match: 00010.0200,W is 10.02 / 60 = 0.167
    // degrees in the track, whatever its sign in the frame.
    EXPECT_NEAR(xy.at(0).toDouble(), std::abs(num("longitude")), 1e-9);
    EXPECT_NEAR(xy.at(1).toDouble(), std::abs(num("latitude")), 1e-9);
  }

  fs::path dir_;
};

TEST_F(StationAgreement, RecordedFlight) { expect_agreement(source_path("tests/data/flight_short.1"), 120); }

// A journal with the awkward cases: a quality 2 fix while the valid count is
// 1, a quality 0 sentence, a sentence of a receiver without fix, noise, a
// fix in the southern and western hemispheres, a descent and equal times.
TEST_F(StationAgreement, AwkwardJournal) {
  const std::string j = (dir_ / "awkward.1").string();
  {
    // The enclosing block closes the stream, and so flushes it, before the programs read the file.
    std::ofstream out(j, std::ios::binary);
    out << "Fichier de telemesure  test\r\n"
        << "10:00:00 $GPGGA,100000.00,4500.0000,N,00400.0000,E,1,08,0.9,100.0,M,47.3,M,,*00\r\n"
        << "10:00:01 $GPGGA,100001.00,4500.0100,N,00400.0100,E,2,08,0.9,101.0,M,47.3,M,,*00\r\n"
        << "10:00:02 $GPGGA,100002.00,4500.0200,N,00400.0200,E,0,08,0.9,102.0,M,47.3,M,,*00\r\n"
        << "10:00:03 $GPGGA,,,,,,0,00,,,M,,M,,*66\r\n"
        << "10:00:03 \x01\x02{{garbage!\xff\r\n"
        << "10:00:04 $GPGGA,100004.00,4500.0300,N,00400.0300,E,1,08,0.9,150.5,M,47.3,M,,*00\r\n"
        << "10:00:05 $GPGGA,100010.00,0010.0000,S,00010.0000,W,1,08,0.9,-12.5,M,47.3,M,,*00\r\n"
        << "10:00:06 $GPGGA,100010.00,0010.0100,S,00010.0200,W,1,08,0.9,-20.5,M,47.3,M,,*00\r\n";
  }
  // Seven GGA sentences, five fixes: the two of quality 0 do not count. Four of the five have
  // quality 1, the value that the valid counter must show. The last two share the time 100010, so
  // the vertical speed is compared over an interval of zero seconds.
  expect_agreement(j, 5);
}

// Radio noise with bytes 26 in the records of a journal: the station's replay
// and vorn-decode read every record after them, and agree.
TEST_F(StationAgreement, NoisyJournalWithBytes26) {
  const std::string j = (dir_ / "noisy.1").string();
  {
    std::ofstream out(j, std::ios::binary);
    out << "Fichier de telemesure  test\r\n";
    for (int i = 0; i < 40; ++i) {
      char gga[128];
      // The *00 stays the same while the digits change, so it cannot be the right checksum for all
      // of them: the count of 40 requires that sentences are taken whatever their checksum.
      std::snprintf(gga, sizeof gga, "$GPGGA,1000%02d.00,4500.%04d,N,00400.%04d,E,1,08,0.9,%d.0,M,47.3,M,,*00", i,
                    i * 10, i * 7, 100 + i * 5);
      // Byte 26 is the old end-of-file mark of text files. It stands in the very first record (i =
      // 0), so a reader that stopped there would find no fix at all instead of 40.
      out << "10:00:" << (i < 10 ? "0" : "") << i << (i % 3 == 0 ? " \x1A\x1A" : " ") << gga << "\r\n";
      if (i % 4 == 1) out << "10:00:00 noise \x1A\xFF\x1A noise\r\n";
      out << "10:00:00 {{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK\x1A\r\n";
    }
  }
  expect_agreement(j, 40);
}

}  // namespace
