#include "platform/comport/station_settings.h"
#include "text/errors.h"
#include "tests/support/qt_test_loop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <string>
#include <vector>

namespace {

using comport::device_for_com_port;

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() {
    path_ = dir_.filePath(QStringLiteral("station.ini")).toStdString();
    qputenv("VORN_STATION_SETTINGS", QByteArray::fromStdString(path_));
  }
  ~SettingsTest() override { qunsetenv("VORN_STATION_SETTINGS"); }

  void write_file(const std::string& text) {
    QFile f(QString::fromStdString(path_));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), qint64(text.size()));
  }

  comport_test::AppGuard app_;
  QTemporaryDir dir_;
  std::string path_;
};

TEST_F(SettingsTest, ComPortsMapToDevices) {
  struct Case {
    const char* file;  // nullptr: no settings file
    int n;
    const char* device;
  };
  const std::vector<Case> cases{
      {nullptr, 1, "/dev/ttyS0"},
      {nullptr, 4, "/dev/ttyS3"},
      {nullptr, 0, ""},
      {"[ports]\nCOM1=/dev/ttyUSB0\n", 1, "/dev/ttyUSB0"},
      {"[ports]\nCOM1=/dev/ttyUSB0\n", 2, "/dev/ttyS1"},
      {"[ports]\nCOM12=/dev/ttyACM0\n", 12, "/dev/ttyACM0"},
      {"[ports]\nCOM3=\n", 3, "/dev/ttyS2"},                   // an empty entry is no entry
      {"[other]\nCOM1=/dev/ttyUSB9\n", 1, "/dev/ttyS0"},       // only the [ports] group counts
      {"[ports]\ncom1=/dev/ttyUSB9\n", 1, "/dev/ttyS0"},       // the key is written COMn
      {"[ports]\nCOM2 = /tmp/my link\n", 2, "/tmp/my link"},  // blanks around '=' are not the value's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file ? c.file : "(no file)") + " COM" + std::to_string(c.n));
    QFile::remove(QString::fromStdString(path_));
    if (c.file) write_file(c.file);
    EXPECT_EQ(device_for_com_port(c.n), c.device);
  }
}

TEST_F(SettingsTest, MappedPortsAreTheCOMnKeysWithADevice) {
  write_file("[ports]\nCOM7=/dev/a\nCOM2=/dev/b\nCOMx=/c\nCOM0=/d\nCOM=/e\nCOM9=\nCOM03=/f\n[other]\nCOM5=/g\n");
  EXPECT_EQ(comport::mapped_com_ports(), (std::vector<int>{2, 7}));
  QFile::remove(QString::fromStdString(path_));
  EXPECT_EQ(comport::mapped_com_ports(), std::vector<int>{});
}

TEST_F(SettingsTest, TheFileIsTheEnvironmentsOrTheWorkingDirectorys) {
  EXPECT_EQ(comport::station_settings_path(), path_);
  qunsetenv("VORN_STATION_SETTINGS");
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir_.path()));
  EXPECT_EQ(comport::station_settings_path(), QDir(dir_.path()).filePath(QStringLiteral("vorn-station.ini")).toStdString());
  QFile f(QStringLiteral("vorn-station.ini"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[ports]\nCOM1=/dev/ttyUSB1\n");
  f.close();
  EXPECT_EQ(device_for_com_port(1), "/dev/ttyUSB1");
  QDir::setCurrent(before);
}

TEST_F(SettingsTest, SettingsAreWrittenAndReadBackWhole) {
  write_file("[ports]\nCOM1=/dev/ttyUSB0\n");
  // A salted hash has '$', '=' and ',' in it, none of which may be lost.
  const std::string hash = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNo";
  ASSERT_TRUE(comport::write_station_setting("commandes", "mot_de_passe_commandes", hash));
  EXPECT_EQ(comport::read_station_setting("commandes", "mot_de_passe_commandes"), hash);
  EXPECT_EQ(device_for_com_port(1), "/dev/ttyUSB0");  // the other entries stay
  EXPECT_EQ(comport::read_station_setting("commandes", "absent"), std::nullopt);
  EXPECT_EQ(comport::read_station_setting("absent", "mot_de_passe_commandes"), std::nullopt);

  // The same value written by hand, without quotes, reads back the same.
  write_file("[commandes]\nmot_de_passe_commandes=" + hash + "\n");
  EXPECT_EQ(comport::read_station_setting("commandes", "mot_de_passe_commandes"), hash);
}

TEST_F(SettingsTest, WritingCreatesTheFileAndReadingAMissingFileGivesNothing) {
  EXPECT_EQ(comport::read_station_setting("commandes", "mot_de_passe_commandes"), std::nullopt);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path_)));  // reading creates no file
  ASSERT_TRUE(comport::write_station_setting("commandes", "mot_de_passe_commandes", "x"));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(path_)));
  EXPECT_EQ(comport::read_station_setting("commandes", "mot_de_passe_commandes"), "x");

  // A folder that cannot exist: its parent is a file.
  write_file("not a folder");
  qputenv("VORN_STATION_SETTINGS", QByteArray::fromStdString(path_ + "/station.ini"));
  EXPECT_FALSE(comport::write_station_setting("commandes", "mot_de_passe_commandes", "x"));
}

// QSettings would wait for ever on a FIFO and read a device without end: a
// settings file that is not a regular file of short lines is refused, by
// name, before QSettings sees it, and is not written either. An alarm ends
// the test program if the reading waits all the same.
TEST_F(SettingsTest, AFileThatIsNotARegularFileOfShortLinesIsRefusedByName) {
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;
  };
  const std::string line(4097, 'x');
  const std::vector<Case> cases{
      {"fifo", [&] { ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0); }, "ce n'est pas un fichier ordinaire"},
      {"device", [&] { ASSERT_EQ(::symlink("/dev/zero", path_.c_str()), 0); }, "ce n'est pas un fichier ordinaire"},
      {"directory", [&] { ASSERT_EQ(::mkdir(path_.c_str(), 0700), 0); }, "ce n'est pas un fichier ordinaire"},
      {"long line", [&] { write_file("[ports]\nCOM1=/dev/ttyUSB0\nCOM2=" + line + "\n"); }, "ligne de plus de 4096 octets"},
      {"long line ended by CR", [&] { write_file("[ports]\r\nCOM2=" + line + "\r\n"); }, "ligne de plus de 4096 octets"},
      {"over 1 MiB", [&] { write_file(std::string((1 << 20) + 1, '\n')); }, "fichier de plus de 1048576 octets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(path_);
    c.make();
    ::alarm(30);
    for (const std::function<void()>& read : std::vector<std::function<void()>>{
             [] { comport::read_station_setting("", "mot_de_passe_commandes"); },
             [] { comport::mapped_com_ports(); }, [] { device_for_com_port(2); }}) {
      try {
        read();
        ADD_FAILURE() << "no error";
      } catch (const vcl::EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), "Impossible de lire \"" + path_ + "\": " + c.reason);
      }
    }
    EXPECT_FALSE(comport::write_station_setting("commandes", "mot_de_passe_commandes", "x"));
    ::alarm(0);
  }
  std::filesystem::remove_all(path_);

  // Many short lines make a file larger than one line's bound: that is fine.
  std::string many = "[ports]\n";
  for (int i = 1; i <= 400; ++i) many += "COM" + std::to_string(i) + "=/dev/ttyUSB" + std::to_string(i) + "\n";
  write_file(many);
  EXPECT_EQ(device_for_com_port(399), "/dev/ttyUSB399");
  EXPECT_EQ(comport::mapped_com_ports().size(), 400u);
}

}  // namespace
