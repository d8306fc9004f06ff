#pragma once
// The station's settings file: "vorn-station.ini" in the working directory,
// or the file named by the environment variable VORN_STATION_SETTINGS, read
// through the one reader of settings (settings/ini_text.h). Values are text
// (UTF-8 in the file). The window and vorn-net read it here. Plain C++.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::settings {

// The settings file in use (absolute when it is the working directory's).
std::string station_settings_path();

// Reading a setting raises vcl::EInOutError, naming the file, when the file
// is there but is not a regular file of short lines (a FIFO, a device, a
// directory, over 1 MiB, a line over 4096 bytes); it never waits on it.

// A setting of the file; nothing when the file or the key does not exist.
std::optional<std::string> read_station_setting(std::string_view group, std::string_view key);
// Every key of a group with its text (nothing when the file does not exist
// or has no such group); raises as read_station_setting.
std::map<std::string, std::string> read_station_group(std::string_view group);
// A setting with how it stands: `present` with its text (empty for "key=");
// `absent` when the file does not exist, or reads and names the key nowhere;
// `unreadable_file` when the file cannot be read, or names the key where it
// is not read as that setting (a line without "=", another group), so that
// whether the file means to set it is unknown.
struct StationSettingLookup {
  enum class Status { absent, present, unreadable_file };
  Status status = Status::absent;
  std::string value;
};
StationSettingLookup look_up_station_setting(std::string_view group, std::string_view key);
// Writes a setting into the file (created when missing): its last line in
// its group is replaced, or the line is added at the group's end (a new group
// at the file's end; the group "" at its top). Every other line stays as it
// is. False when the file cannot be read or written, or the value holds a
// line end.
bool write_station_setting(std::string_view group, std::string_view key, std::string_view value);

// The device opened as COMn: on Windows "COMn" itself; elsewhere the entry
// COMn of the group [ports] ("COM1=/dev/ttyUSB0"), or /dev/ttyS<n-1> without
// one. Empty for n < 1.
std::string device_for_com_port(int n);
// The numbers n that have a non-empty COMn entry in [ports], in order.
std::vector<int> mapped_com_ports();

}  // namespace vorn::settings
