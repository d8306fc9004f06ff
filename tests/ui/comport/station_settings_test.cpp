#include "platform/comport/station_settings.h"
#include "tests/ui/comport/qt_test_loop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

}  // namespace
