#pragma once
// The [network] group of the settings file: which broker the station joins,
// under which names, and how it proves who it is. Plain C++, no Qt.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::network {

struct NetworkSettings {
  bool enabled = false;  // a broker is named
  std::string host;
  int port = 1883;
  std::string station;  // this station's name: the <station> of its topics
  std::string flight;   // the <flight> of every topic
  bool tls = false;
  std::string ca_file;  // with TLS: the certificate authorities; empty for the system's
  std::string user;
  std::string password;  // never logged, shown or dumped
  bool allow_password_without_tls = false;
  // One French text per bad value, each naming its key (never the password).
  // With any of them the station does not join the network.
  std::vector<std::string> errors;

  bool usable() const { return enabled && errors.empty(); }
};

using SettingLookup = std::function<std::optional<std::string>(std::string_view key)>;
NetworkSettings network_settings(const SettingLookup& setting);

std::string lines_topic(std::string_view flight, std::string_view station);
std::string records_topic(std::string_view flight, std::string_view station);
// Where a station tells its own position (a chase car's, or a fixed one).
std::string position_topic(std::string_view flight, std::string_view station);
// What this station subscribes to: every station's lines of the flight, and
// every station's position.
std::string flight_lines_filter(std::string_view flight);
std::string flight_positions_filter(std::string_view flight);
// The <station> of a topic vorn/<flight>/<station>/lines; nothing for another topic.
std::optional<std::string_view> station_of_lines_topic(std::string_view topic, std::string_view flight);
// The <station> of a topic vorn/<flight>/<station>/position; nothing for another topic.
std::optional<std::string_view> station_of_position_topic(std::string_view topic, std::string_view flight);

}  // namespace vorn::network
