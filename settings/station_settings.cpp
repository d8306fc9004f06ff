#include "settings/station_settings.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "settings/ini_text.h"
#include "text/replaced_file.h"
#include "text/text_file.h"

namespace vorn::settings {
namespace {

constexpr std::string_view kPortsGroup = "ports";

// Bounds of a settings file: a few short lines, far less than this.
constexpr std::uint64_t kMaxSettingsBytes = 1 << 20;
constexpr std::size_t kMaxSettingsLine = 4096;

// The file's text, looked at through the station's reader so that a FIFO is
// never waited on nor a device read without end: a FIFO, a device, a
// directory, a file over kMaxSettingsBytes or a line (ended by CR or LF)
// over kMaxSettingsLine raises EInOutError naming the file. Nothing when
// there is no file to read (missing, or not readable).
std::optional<std::string> settings_text(const std::string& path) {
  std::optional<vcl::TextReader> r =
      vcl::TextReader::try_open(path, {.byte26_ends_file = false, .max_file_bytes = kMaxSettingsBytes});
  if (!r) return std::nullopt;
  std::string text, line;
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
    text += line;
    text += '\n';
  }
  return text;
}

std::optional<IniText> settings_file(const std::string& path) {
  std::optional<std::string> text = settings_text(path);
  if (!text) return std::nullopt;
  return IniText(*text);
}

// The COMn key's number, or 0 when the key is not of that form.
int com_number(std::string_view key) {
  if (key.substr(0, 3) != "COM" || key.size() < 4 || key[3] < '1' || key[3] > '9') return 0;
  int n = 0;
  const auto [end, ec] = std::from_chars(key.data() + 3, key.data() + key.size(), n);
  return ec == std::errc() && end == key.data() + key.size() ? n : 0;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string station_settings_path() {
  if (const char* env = std::getenv("VORN_STATION_SETTINGS"); env && *env) return env;
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return (ec ? std::filesystem::path("vorn-station.ini") : here / "vorn-station.ini").string();
}

std::optional<std::string> read_station_setting(std::string_view group, std::string_view key) {
  const std::optional<IniText> ini = settings_file(station_settings_path());
  if (!ini) return std::nullopt;
  return ini->value(group, key);
}

std::map<std::string, std::string> read_station_group(std::string_view group) {
  const std::optional<IniText> ini = settings_file(station_settings_path());
  if (!ini) return {};
  return ini->group(group);
}

StationSettingLookup look_up_station_setting(std::string_view group, std::string_view key) {
  StationSettingLookup out;
  const std::string path = station_settings_path();
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return out;
  // A file there that cannot be read says nothing of the key either way.
  std::optional<std::string> text;
  try {
    text = settings_text(path);
  } catch (const vcl::EInOutError&) {
  }
  if (!text) {
    out.status = StationSettingLookup::Status::unreadable_file;
    return out;
  }
  if (std::optional<std::string> v = IniText(*text).value(group, key)) {
    out.status = StationSettingLookup::Status::present;
    out.value = std::move(*v);
    return out;
  }
  // Not found: absent only if the file names the key nowhere. A line the
  // format skips (no "=") or the key in another group would otherwise pass
  // for no key at all.
  if (lower(*text).find(lower(key)) != std::string::npos) out.status = StationSettingLookup::Status::unreadable_file;
  return out;
}

bool write_station_setting(std::string_view group, std::string_view key, std::string_view value) {
  if (value.find_first_of("\r\n") != std::string_view::npos) return false;
  const std::string path = station_settings_path();
  std::string text;
  try {
    std::error_code ec;
    const bool there = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    if (there && !settings_text(path)) return false;  // there, but not readable: not overwritten
    if (there) {
      std::ifstream in(path, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (in.bad()) return false;
    }
  } catch (const vcl::EInOutError&) {
    return false;
  }
  // The file's lines (each without its LF; a CR before it stays), the group
  // of each, the last line of the key in its group, the group's last line.
  std::vector<std::string> lines;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t lf = text.find('\n', from);
    lines.emplace_back(text.substr(from, lf == std::string::npos ? std::string::npos : lf - from));
    from = lf == std::string::npos ? text.size() : lf + 1;
  }
  std::string current;
  std::optional<std::size_t> key_line, group_end;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view l = trimmed(lines[i]);
    if (l.size() >= 2 && l.front() == '[' && l.back() == ']') {
      current = std::string(trimmed(l.substr(1, l.size() - 2)));
      if (current == "General") current.clear();  // as the reader takes it
      if (current == group) group_end = i;
      continue;
    }
    if (current != group || l.empty() || l.front() == ';' || l.front() == '#') continue;
    group_end = i;
    const std::size_t eq = l.find('=');
    if (eq != std::string_view::npos && trimmed(l.substr(0, eq)) == key) key_line = i;
  }
  const std::string line = std::string(key) + "=" + ini_value_text(value);
  if (key_line) {
    const bool cr = !lines[*key_line].empty() && lines[*key_line].back() == '\r';
    lines[*key_line] = line + (cr ? "\r" : "");
  } else if (group_end) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*group_end + 1), line);
  } else if (group.empty()) {
    lines.insert(lines.begin(), line);
  } else {
    lines.push_back("[" + std::string(group) + "]");
    lines.push_back(line);
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  try {
    vcl::ReplacedFile file(path);
    file.write(out);
    file.commit();
  } catch (const vcl::EInOutError&) {
    return false;
  }
  return true;
}

std::string device_for_com_port(int n) {
  if (n < 1) return {};
  const std::string com = "COM" + std::to_string(n);
#if defined(_WIN32)
  return com;
#else
  if (auto device = read_station_setting(kPortsGroup, com); device && !device->empty()) return *device;
  return "/dev/ttyS" + std::to_string(n - 1);
#endif
}

std::vector<int> mapped_com_ports() {
  std::vector<int> out;
  for (const auto& [key, device] : read_station_group(kPortsGroup)) {
    const int n = com_number(key);
    if (n > 0 && !device.empty()) out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace vorn::settings
