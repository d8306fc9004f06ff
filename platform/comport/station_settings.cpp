#include "platform/comport/station_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "text/text_file.h"

namespace comport {
namespace {

constexpr const char* kPortsGroup = "ports";

QString utf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QString key_of(std::string_view group, std::string_view key) {
  return group.empty() ? utf8(key) : utf8(group) + QLatin1Char('/') + utf8(key);
}

// The COMn key's number, or 0 when the key is not of that form.
int com_number(const QString& key) {
  if (!key.startsWith(QLatin1String("COM"))) return 0;
  const std::string digits = key.mid(3).toStdString();
  if (digits.empty() || digits[0] < '1' || digits[0] > '9') return 0;
  int n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return ec == std::errc() && end == digits.data() + digits.size() ? n : 0;
}

// A value as text: an unquoted value with commas in it reads as a list.
QString text_of(const QVariant& v) {
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
  return v.toString();
}

// Bounds of a settings file: a few short lines, far less than this.
constexpr std::uint64_t kMaxSettingsBytes = 1 << 20;
constexpr std::size_t kMaxSettingsLine = 4096;

// QSettings would wait for ever on a FIFO and read a device to an end that
// never comes: the file is looked at first, through the station's reader. A
// FIFO, a device, a directory, a file over kMaxSettingsBytes or a line (ended
// by CR or LF, as an INI file's) over kMaxSettingsLine raises EInOutError
// naming the file. False when there is no file to read.
bool settings_file_usable(const std::string& path) {
  std::optional<vcl::TextReader> r =
      vcl::TextReader::try_open(path, {.byte26_ends_file = false, .max_file_bytes = kMaxSettingsBytes});
  if (!r) return false;  // missing, or not readable: QSettings would find nothing in it either
  std::string line;
  while (!r->eof()) {
    r->read_line(line);
    for (std::size_t from = 0; from <= line.size();) {
      std::size_t lf = line.find('\n', from);
      if (lf == std::string::npos) lf = line.size();
      if (lf - from > kMaxSettingsLine)
        throw vcl::EFileRefused("Impossible de lire \"" + path + "\": ligne de plus de " +
                                    std::to_string(kMaxSettingsLine) + " octets",
                                vcl::EFileRefused::Why::LineTooLong);
      from = lf + 1;
    }
  }
  return true;
}

}  // namespace

std::string station_settings_path() {
  const QByteArray env = qgetenv("VORN_STATION_SETTINGS");
  if (!env.isEmpty()) return env.toStdString();
  return QDir::current().absoluteFilePath(QStringLiteral("vorn-station.ini")).toLocal8Bit().toStdString();
}

std::optional<std::string> read_station_setting(std::string_view group, std::string_view key) {
  const std::string path = station_settings_path();
  if (!settings_file_usable(path)) return std::nullopt;
  QSettings settings(QString::fromLocal8Bit(path.data(), qsizetype(path.size())), QSettings::IniFormat);
  settings.sync();  // take in changes made to the file by others
  const QVariant v = settings.value(key_of(group, key));
  if (!v.isValid()) return std::nullopt;
  return text_of(v).toStdString();
}

std::map<std::string, std::string> read_station_group(std::string_view group) {
  std::map<std::string, std::string> out;
  const std::string path = station_settings_path();
  if (!settings_file_usable(path)) return out;
  QSettings settings(QString::fromLocal8Bit(path.data(), qsizetype(path.size())), QSettings::IniFormat);
  settings.sync();
  settings.beginGroup(utf8(group));
  for (const QString& key : settings.childKeys()) out[key.toStdString()] = text_of(settings.value(key)).toStdString();
  settings.endGroup();
  return out;
}

StationSettingLookup look_up_station_setting(std::string_view group, std::string_view key) {
  StationSettingLookup out;
  const std::string path = station_settings_path();
  const QString file = QString::fromLocal8Bit(path.data(), qsizetype(path.size()));
  if (!QFileInfo::exists(file)) return out;
  // A FIFO, a device or a runaway file is never handed to QSettings (it would
  // wait or read for ever); a file there that cannot be read says nothing of
  // the key either way.
  try {
    if (!settings_file_usable(path)) {
      out.status = StationSettingLookup::Status::unreadable_file;
      return out;
    }
  } catch (const vcl::EInOutError&) {
    out.status = StationSettingLookup::Status::unreadable_file;
    return out;
  }
  QSettings settings(file, QSettings::IniFormat);
  settings.sync();
  const QString k = key_of(group, key);
  if (settings.contains(k)) {
    out.status = StationSettingLookup::Status::present;
    out.value = text_of(settings.value(k)).toStdString();
    return out;
  }
  // Not found: absent only if the file reads and names the key nowhere. A
  // line the format skips (no "=") or the key in another group would
  // otherwise pass for no key at all. (QSettings' own status cannot tell:
  // it reports a file's errors only to the first reader after a change.)
  QFile raw(file);
  const QByteArray name = QByteArray(key.data(), qsizetype(key.size())).toLower();
  if (!raw.open(QIODevice::ReadOnly) || raw.readAll().toLower().contains(name))
    out.status = StationSettingLookup::Status::unreadable_file;
  return out;
}

bool write_station_setting(std::string_view group, std::string_view key, std::string_view value) {
  const std::string path = station_settings_path();
  // A file that is there but not one to read (a FIFO, a device, a runaway
  // file) is not written either.
  try {
    settings_file_usable(path);
  } catch (const vcl::EInOutError&) {
    return false;
  }
  QSettings settings(QString::fromLocal8Bit(path.data(), qsizetype(path.size())), QSettings::IniFormat);
  settings.setValue(key_of(group, key), utf8(value));
  settings.sync();
  return settings.status() == QSettings::NoError;
}

std::string device_for_com_port(int n) {
  if (n < 1) return {};
  const std::string com = "COM" + std::to_string(n);
#if defined(Q_OS_WIN)
  return com;
#else
  if (auto device = read_station_setting(kPortsGroup, com); device && !device->empty()) return *device;
  return "/dev/ttyS" + std::to_string(n - 1);
#endif
}

std::vector<int> mapped_com_ports() {
  std::vector<int> out;
  const std::string path = station_settings_path();
  if (!settings_file_usable(path)) return out;
  const QString file = QString::fromLocal8Bit(path.data(), qsizetype(path.size()));
  QSettings settings(file, QSettings::IniFormat);
  settings.sync();
  settings.beginGroup(QLatin1String(kPortsGroup));
  for (const QString& key : settings.childKeys()) {
    const int n = com_number(key);
    if (n > 0 && !text_of(settings.value(key)).isEmpty()) out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace comport
