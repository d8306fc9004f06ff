// vorn-decode --events through the real program: a journal with a 40 s hole
// in its 1 Hz stream gives the data-age events at the journal times the
// tracker dates them; --alarms adds the alarms of a settings file's [alarms]
// group, and a bad value there stops the program with the key named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& cmd, int& status) {
  std::string out;
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) {
    status = -1;
    return out;
  }
  std::array<char, 65536> buf;
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
  status = ::pclose(p);
  return out;
}

std::string hms(int s) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600 % 24, s / 60 % 60, s % 60);
  return buf;
}

std::string gga(int utc, double altitude) {
  char body[128];
  std::snprintf(body, sizeof body, "GPGGA,%02d%02d%02d.00,4851.2345,N,00221.5678,E,1,08,1.1,%.1f,M,47.3,M,,",
                utc / 3600 % 24, utc / 60 % 60, utc % 60, altitude);
  unsigned char sum = 0;
  for (const char* c = body; *c != 0; ++c) sum ^= static_cast<unsigned char>(*c);
  char line[160];
  std::snprintf(line, sizeof line, "$%s*%02X", body, sum);
  return line;
}

// A journal of a GGA fix and a telemetry frame each second from 10:00:00 to
// 10:00:59 and from 10:01:40 to 10:01:49, nothing between; the altitude
// climbs 10 m a second from 100 m.
std::string journal_with_a_hole() {
  std::string j = "Fichier de telemesure  station sol VORN\r\n";
  for (int k = 0; k < 110; ++k) {
    if (k >= 60 && k < 100) continue;
    const int t = 10 * 3600 + k;
    j += hms(t) + " " + gga(t - 3600, 100 + 10 * k) + "\r\n";
    j += hms(t) + " {{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK\r\n";
  }
  return j;
}

class DecodeEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vorn-decode-events-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    journal_ = (dir_ / "100101.1").string();
    vorn::testing::write_file(journal_, journal_with_a_hole());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The program's output lines, each checked to be one JSON object, as
  // "journal_time event source [age_s|value]".
  std::vector<std::string> events(const std::string& args, int& status) {
    const std::string out = run("'" VORN_DECODE_EXE "' -q --events " + args + " '" + journal_ + "' 2>&1", status);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = out.substr(start, end - start);
      QJsonParseError e{};
      const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &e);
      EXPECT_TRUE(doc.isObject()) << line;
      const QJsonObject o = doc.object();
      auto field = [&](const char* k) { return o.value(QString::fromLatin1(k)); };
      std::string t = field("journal_time").toString().toStdString() + " " + field("event").toString().toStdString() +
                      " " + field("source").toString().toStdString();
      for (const char* k : {"age_s", "value"})
        if (o.contains(QString::fromLatin1(k))) t += " " + std::to_string(field(k).toDouble());
      EXPECT_TRUE(field("detail").isString()) << line;
      lines.push_back(t);
    }
    EXPECT_EQ(start, out.size()) << "the output ends with a whole line";
    return lines;
  }

  fs::path dir_;
  std::string journal_;
};

TEST_F(DecodeEvents, AHoleInTheStream) {
  int status = 0;
  EXPECT_EQ(events("", status),
            (std::vector<std::string>{
                "10:01:04 stale gga 5.000000", "10:01:04 stale telemetry 5.000000", "10:01:04 stale link 5.000000",
                "10:01:29 lost gga 30.000000", "10:01:29 lost telemetry 30.000000", "10:01:29 lost link 30.000000",
                "10:01:29 silence link 30.000000", "10:01:40 restored link", "10:01:41 restored gga",
                "10:01:41 restored telemetry"}));
  EXPECT_EQ(status, 0);
}

TEST_F(DecodeEvents, AlarmsFromASettingsFile) {
  const std::string ini = (dir_ / "alarms.ini").string();
  vorn::testing::write_file(ini, "[ports]\nCOM1=/dev/ttyUSB0\n\n[alarms]\naltitude_m_max=700\nmeasure1_min=10\n");
  int status = 0;
  const std::vector<std::string> e = events("--alarms '" + ini + "'", status);
  EXPECT_EQ(status, 0);
  // The climb passes 700 m in the hole: the first fix after it (1100 m) raises the alarm.
  EXPECT_EQ(std::count(e.begin(), e.end(), "10:01:40 alarm altitude_m 1100.000000"), 1);
  EXPECT_EQ(e.size(), 11u);

  vorn::testing::write_file(ini, "[alarms]\naltitude_m_max=700 m\n");
  const std::string out = run("'" VORN_DECODE_EXE "' --events --alarms '" + ini + "' '" + journal_ + "' 2>&1", status);
  EXPECT_NE(out.find("altitude_m_max: '700 m' is not a number"), std::string::npos) << out;
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
