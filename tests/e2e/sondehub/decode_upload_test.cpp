// vorn-decode --upload: a journal's accepted positions sent after the flight
// to the test server of the amateur tracking network, with the journal's
// date and times, each once and in order, through a server that is away when
// the upload starts; and settings that name no callsign refused with the keys
// to set.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "network/sondehub_telemetry.h"
#include "tests/e2e/sondehub/fast_flight.h"
#include "tests/e2e/sondehub/test_server.h"

namespace {

using sondehub_test::TestServer;
using sondehub_test::wait_until;

// Midnight UTC of 4 January 2027, day 20822 since 1970; it has to agree with the --date that
// start() passes.
constexpr double k20270104 = 20822 * 86400.0;
constexpr double kStart = 23 * 3600 + 59 * 60 + 50;  // ten seconds before midnight
constexpr int kFixes = 150;

// Each test gets its own directory, holding a journal of 150 fixes that runs across midnight, and
// its own running server. A test calls settings() before start(), which names vol.ini relative to
// that directory. TearDown then requires that no request broke the schema.
class DecodeUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(server_.start());
    // The journal: each line stamped with its fix's second.
    std::ofstream j(path("vol.txt"), std::ios::binary);
    j << "Fichier de telemesure\r\n";
    const std::vector<std::string> lines = sondehub_test::fast_flight(kStart, kFixes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Lines come in pairs, a fix then its frame, so i / 2 is the fix number and both get the
      // same stamp. Index 200 is fix 100, at 86390 + 10 s, which the remainder turns into
      // 00:00:00.
      const long s = static_cast<long>(std::floor(kStart + 0.1 * static_cast<double>(i / 2))) % 86400;
      char stamp[16];
      std::snprintf(stamp, sizeof stamp, "%02ld:%02ld:%02ld ", s / 3600, s / 60 % 60, s % 60);
      j << stamp << lines[i] << "\r\n";
    }
  }
  void TearDown() override { EXPECT_EQ(server_.schema_errors(), std::vector<std::string>{}); }
  std::string path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
  void settings(const std::string& sondehub) const {
    // `sondehub` has to end with a newline, since url= follows it in the same section. The
    // temporary stream closes with the statement, so the file is complete before the program
    // starts.
    std::ofstream(path("vol.ini"), std::ios::binary) << "[sondehub]\n" << sondehub << "url=" << server_.url() << "\n";
  }
  void start(QProcess& p) const {
    p.setWorkingDirectory(dir_.path());
    p.start(QStringLiteral(VORN_DECODE_EXE), {QStringLiteral("--upload"), QStringLiteral("vol.txt"),
                                              QStringLiteral("--settings"), QStringLiteral("vol.ini"),
                                              QStringLiteral("--date"), QStringLiteral("2027-01-04")});
    ASSERT_TRUE(p.waitForStarted(sondehub_test::kHangMs));
  }
  // The flight's fixes as the network must have them, dated across midnight.
  static std::vector<std::string> expected() {
    std::vector<std::string> out;
    for (int i = 0; i < kFixes; ++i) out.push_back(vorn::network::iso8601_utc(k20270104 + kStart + 0.1 * i));
    return out;
  }

  QTemporaryDir dir_;
  TestServer server_;
};

TEST_F(DecodeUpload, EveryAcceptedPositionOnceInTimeOrderWithAProgressLine) {
  settings("uploader_callsign=F4XYZ\npayload_callsign=VORN-3\ndev=on\n");
  QProcess p;
  start(p);
  ASSERT_TRUE(p.waitForFinished(sondehub_test::kHangMs));
  const std::string err = p.readAllStandardError().toStdString();
  EXPECT_EQ(p.exitCode(), 0) << err;
  EXPECT_EQ(sondehub_test::datetimes(server_.stored()), expected());
  EXPECT_NE(err.find("SondeHub: envoyé 150, en attente 0"), std::string::npos) << err;
  // Checks expected() itself against a literal: fix 149 is 14.9 s after 23:59:50, hence 4.9 s into
  // the next day.
  EXPECT_EQ(expected().back(), "2027-01-05T00:00:04.900000Z");
}

TEST_F(DecodeUpload, AServerAwayWhenTheUploadStartsGetsEverythingOnceItIsBack) {
  settings("uploader_callsign=F4XYZ\npayload_callsign=VORN-3\ndev=on\n");
  // The url is already in vol.ini, so the server has to come back at the same one to be reached.
  server_.kill();
  QProcess p;
  start(p);
  std::string err;
  ASSERT_TRUE(wait_until([&] {
    // The status line may arrive in pieces, so the output accumulates. An early exit also ends the
    // wait, and the assertion below then fails with that output.
    p.waitForReadyRead(10);
    err += p.readAllStandardError().toStdString();
    return err.find("hors ligne depuis") != std::string::npos || p.state() == QProcess::NotRunning;
  })) << err;
  ASSERT_NE(err.find("SondeHub: envoyé 0, en attente 150, hors ligne depuis 0 min"), std::string::npos) << err;
  ASSERT_TRUE(server_.start());
  ASSERT_TRUE(p.waitForFinished(sondehub_test::kHangMs));
  EXPECT_EQ(p.exitCode(), 0) << err << p.readAllStandardError().toStdString();
  EXPECT_EQ(sondehub_test::datetimes(server_.stored()), expected());
}

TEST_F(DecodeUpload, NoCallsignIsRefusedNamingTheKeys) {
  settings("dev=on\n");
  QProcess p;
  start(p);
  ASSERT_TRUE(p.waitForFinished(sondehub_test::kHangMs));
  const std::string err = p.readAllStandardError().toStdString();
  EXPECT_EQ(p.exitCode(), 2);
  EXPECT_NE(err.find("[sondehub] uploader_callsign"), std::string::npos) << err;
  EXPECT_NE(err.find("[sondehub] payload_callsign et [payload] callsign"), std::string::npos) << err;
  // The refusal has to come before any telemetry is sent, not after a failed attempt.
  EXPECT_EQ(server_.telemetry_requests(), 0);
}

}  // namespace
