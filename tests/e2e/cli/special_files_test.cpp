// The program on files that are not what they should be: a FIFO (whose
// opening would wait for a writer for ever), a device that never ends (a
// link to /dev/zero), a runaway regular file, in the place of each file the
// station reads. Every one is refused with a message naming it, and the
// program goes on and ends by itself; a run that does not end in time is
// killed and fails the test.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/station_process.h"
#include "tests/support/test_files.h"
#include "tests/support/case_print.h"

namespace {

constexpr int kTimeoutMs = 20000;

struct StationRun {
  bool finished = false;
  int exit_code = -1;
  std::string err;
};

StationRun run_station(const QStringList& args, const QString& dir) {
  QProcess p;
  p.setProcessEnvironment(vorn::testing::station_environment(dir));
  p.setWorkingDirectory(dir);
  p.start(QStringLiteral(VORN_STATION_BINARY), args);
  StationRun r;
  r.finished = p.waitForFinished(kTimeoutMs);
  if (!r.finished) {
    p.kill();
    p.waitForFinished(5000);
  }
  r.exit_code = p.exitCode();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

using vorn::testing::write_file;

enum class Kind { Fifo, Device, Oversized };

struct Case {
  const char* name;
  const char* file;  // in the working directory
  Kind kind;
  bool open_link;      // the file is read when the link opens
  bool replay;         // the file is the replayed one
  const char* reason;  // the end of the message
};
void PrintTo(const Case& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("file", c.file)("kind", c.kind)("open_link", c.open_link)("replay", c.replay)(
      "reason", c.reason);
}


class SpecialFiles : public ::testing::TestWithParam<Case> {};

TEST_P(SpecialFiles, AreRefusedByNameAndTheProgramGoesOn) {
  const Case& c = GetParam();
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const std::string dir = tmp.path().toStdString();
  // The other files are as they should be.
  write_file(dir + "/RS232.cfg", "1\r\n9600\r\nN\r\n8\r\n1\r\n");
  write_file(dir + "/vorn-station.ini", "[ports]\nCOM1=" + dir + "/no-such-tty\n");
  write_file(dir + "/flight.1", "11:15:30 {{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK\r\n");

  const std::string path = dir + "/" + c.file;
  ::unlink(path.c_str());
  switch (c.kind) {
    case Kind::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case Kind::Device: ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); break;
    case Kind::Oversized: {
      // Past the bounds: a line of RS232.cfg or of the settings over 4096
      // bytes, an Equation.txt over 1 MiB.
      const std::string name(c.file);
      if (name == "Equation.txt") write_file(path, std::string((1 << 20) + 1, 'n'));
      else if (name == "RS232.cfg") write_file(path, "1" + std::string(5000, ' ') + "\r\n9600\r\nN\r\n8\r\n1\r\n");
      else write_file(path, "[ports]\nCOM1=/dev/" + std::string(5000, 'x') + "\n");
      break;
    }
  }

  QStringList args;
  if (c.open_link) args << QStringLiteral("--open-link");
  if (c.replay) args << QStringLiteral("--replay") << QString::fromStdString(path);
  args << QStringLiteral("--dump") << QStringLiteral("out.json") << QStringLiteral("--quit-after")
       << QStringLiteral("0");
  const StationRun r = run_station(args, tmp.path());
  ASSERT_TRUE(r.finished) << "the station was still running after " << kTimeoutMs << " ms: " << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Equation.txt and RS232.cfg are named as the station opens them; the
  // settings file and the replayed file by their full names.
  const std::string shown = c.replay || std::string(c.file) == "vorn-station.ini" ? path : c.file;
  const std::string expected = "message: Impossible de lire \"" + shown + "\": " + c.reason;
  EXPECT_NE(r.err.find(expected), std::string::npos) << "expected \"" << expected << "\" in:\n" << r.err;

  QFile dump(tmp.path() + QStringLiteral("/out.json"));
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly)) << "the program ended without its dump";
  EXPECT_TRUE(QJsonDocument::fromJson(dump.readAll()).isObject());
}

constexpr const char* kNotRegular = "ce n'est pas un fichier ordinaire";
constexpr const char* kLongLine = "ligne de plus de 4096 octets";

INSTANTIATE_TEST_SUITE_P(
    Station, SpecialFiles,
    ::testing::Values(
        Case{"EquationFifo", "Equation.txt", Kind::Fifo, false, false, kNotRegular},
        Case{"EquationDevice", "Equation.txt", Kind::Device, false, false, kNotRegular},
        Case{"EquationOversized", "Equation.txt", Kind::Oversized, false, false, "fichier de plus de 1048576 octets"},
        Case{"Rs232Fifo", "RS232.cfg", Kind::Fifo, true, false, kNotRegular},
        Case{"Rs232Device", "RS232.cfg", Kind::Device, true, false, kNotRegular},
        Case{"Rs232LongLine", "RS232.cfg", Kind::Oversized, true, false, kLongLine},
        Case{"SettingsFifo", "vorn-station.ini", Kind::Fifo, true, false, kNotRegular},
        Case{"SettingsDevice", "vorn-station.ini", Kind::Device, true, false, kNotRegular},
        Case{"SettingsLongLine", "vorn-station.ini", Kind::Oversized, true, false, kLongLine},
        Case{"ReplayFifo", "flight.1", Kind::Fifo, false, true, kNotRegular},
        Case{"ReplayDevice", "flight.1", Kind::Device, false, true, kNotRegular}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
