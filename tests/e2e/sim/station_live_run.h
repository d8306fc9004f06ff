#pragma once
// The station fed a downlink live, on a pseudo-terminal of the test's.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/e2e/pty/pty_pair.h"
#include "tests/support/station_process.h"

namespace simtest {

// The bound of every wait for the station: only a hang reaches it.
constexpr int kHangMs = 300000;

// Whether a journal in `dir` ends with the record of `line`.
bool journal_ends_with(const QString& dir, const std::string& line);

#ifdef VORN_STATION_BINARY
// One run of the station on a pseudo-terminal of the test's (held open
// until the station ends, so that nothing else can take its place), fed the
// simulator's downlink to the end of a second of the flight, and ended once
// its journal holds the last line (the dump it writes then shows the page
// "Vol" as that line left it).
struct StationRun {
  QTemporaryDir dir;
  pty_test::Pty pty;
  QProcess station;
  std::thread writer;
  bool written = false;
  std::string last_line;
  ~StationRun() {
    if (writer.joinable()) writer.join();
    if (station.state() != QProcess::NotRunning) {
      station.kill();
      station.waitForFinished(5000);
    }
  }
  void start(const std::string& bytes, const QString& source) {
    QFile::copy(source + QStringLiteral("/tests/data/Equation.txt"), dir.filePath(QStringLiteral("Equation.txt")));
    QFile cfg(dir.filePath(QStringLiteral("RS232.cfg")));
    cfg.open(QIODevice::WriteOnly);
    cfg.write("1\r\n9600\r\nN\r\n8\r\n1\r\n");
    cfg.close();
    QFile ini(dir.filePath(QStringLiteral("vorn-station.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write("[ports]\nCOM1=" + QByteArray::fromStdString(pty.slave_path()) + "\n");
    ini.close();
    // The downlink ends with a carriage return; its last line is what comes
    // before it after the previous line's end (the line feed of a CR LF
    // begins the next line).
    const std::size_t before = bytes.find_last_of("\r\n", bytes.size() - 2);
    last_line = bytes.substr(before + 1, bytes.size() - before - 2);
    station.setProcessEnvironment(vorn::testing::station_environment(dir.path()));
    station.setWorkingDirectory(dir.path());
    // The hour of --quit-after only ends a station that hangs; meanwhile
    // message boxes go to its standard error.
    station.start(QStringLiteral(VORN_STATION_BINARY),
                  {QStringLiteral("--open-link"), QStringLiteral("--dump"), QStringLiteral("out.json"),
                   QStringLiteral("--quit-after"), QStringLiteral("3600000")});
    writer = std::thread([this, bytes] { written = pty.wait_until_opened(kHangMs) && pty.write_all(bytes, kHangMs); });
  }
  QJsonObject dump() {
    writer.join();
    EXPECT_TRUE(written) << "the station did not read the downlink";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangMs);
    while (!journal_ends_with(dir.path(), last_line) && std::chrono::steady_clock::now() < give_up &&
           station.state() != QProcess::NotRunning)
      station.waitForFinished(50);
    EXPECT_TRUE(journal_ends_with(dir.path(), last_line)) << "the journal does not end with " << last_line;
    station.terminate();
    EXPECT_TRUE(station.waitForFinished(kHangMs));
    EXPECT_EQ(station.exitCode(), 0) << station.readAllStandardError().constData();
    QFile f(dir.filePath(QStringLiteral("out.json")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
  }
};
#endif

}  // namespace simtest
