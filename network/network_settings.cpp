/*
 * Turns the [network] settings into a checked NetworkSettings, and builds and reads the topic
 * names used on the broker. network_settings() fetches values through a lookup function and
 * gathers one message per problem instead of stopping at the first, so the operator sees them
 * together; a single message makes usable() false. The topic functions share the form
 * vorn/<flight>/<station>/<kind>, which the builders, the filters and station_of_topic() must keep
 * in step.
 */
#include "network/network_settings.h"

#include <charconv>

#include "network/station_name.h"
#include "station/setting_text.h"

namespace vorn::network {
namespace {

std::string error_text(std::string_view key, std::string_view value, std::string_view expected) {
  return vorn::station::setting_error("network", key, value, expected);
}

// "host:port" or "[v6]:port".
bool parse_broker(std::string_view text, std::string& host, int& port) {
  // host and port are written only on success, so a bad value leaves the caller's defaults.
  // "[::1]:1883" gives the host "::1" and the port 1883.
  std::string_view h, p;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    // The size is tested before text[close + 1] is read, so "[::1]" with nothing behind it is
    // refused without reading past the end.
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    h = text.substr(1, close - 1);
    p = text.substr(close + 2);
  } else {
    // Splits at the last colon; a colon left in the host then shows an address without brackets,
    // so "::1:1883" is refused.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    h = text.substr(0, colon);
    p = text.substr(colon + 1);
    if (h.find(':') != std::string_view::npos) return false;  // an IPv6 address needs its brackets
  }
  if (h.empty() || h.find_first_of(" \t") != std::string_view::npos) return false;
  int n = 0;
  const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), n);
  // The number must use up the whole text: "1883x" stops early, "70000" is out of range, and a
  // number too big for int comes back as an error in ec.
  if (p.empty() || ec != std::errc() || end != p.data() + p.size() || n < 1 || n > 65535) return false;
  host = std::string(h);
  port = n;
  return true;
}

std::optional<bool> on_off(std::string_view v) {
  // The match is exact, so "On" or "yes" is an error and not a guess.
  if (v == "on") return true;
  if (v == "off") return false;
  return std::nullopt;
}

}  // namespace

NetworkSettings network_settings(const SettingLookup& setting) {
  NetworkSettings s;
  const auto broker = setting("broker");
  if (!broker || vorn::station::trimmed_setting(*broker).empty()) return s;  // no broker: the station stays on its own
  // Set before the broker is parsed: a broker that is named but wrong counts as enabled with an
  // error, which differs from having no broker at all.
  s.enabled = true;
  if (!parse_broker(vorn::station::trimmed_setting(*broker), s.host, s.port))
    s.errors.push_back(error_text("broker", *broker, "\"hôte:port\" est attendu (port de 1 à 65535)"));

  // Both names follow the same rules. A missing or bad one leaves its field empty and adds an
  // error.
  for (auto [key, target] : {std::pair<std::string_view, std::string*>{"station", &s.station},
                             std::pair<std::string_view, std::string*>{"flight", &s.flight}}) {
    const auto v = setting(key);
    if (!v) {
      s.errors.push_back("[network] " + std::string(key) + " manque: le nom est nécessaire avec un broker");
    } else if (!valid_station_name(vorn::station::trimmed_setting(*v))) {
      s.errors.push_back(error_text(key, *v, "1 à 64 caractères parmi A-Z a-z 0-9 _ . - (pas de . en tête) sont attendus"));
    } else {
      *target = std::string(vorn::station::trimmed_setting(*v));
    }
  }
  // A missing key keeps the default silently; a bad value keeps it too but adds an error.
  auto flag = [&](std::string_view key, bool& target) {
    if (const auto v = setting(key)) {
      if (const auto b = on_off(vorn::station::trimmed_setting(*v))) target = *b;
      else s.errors.push_back(error_text(key, *v, "\"on\" ou \"off\" est attendu"));
    }
  };
  flag("tls", s.tls);
  flag("allow_password_without_tls", s.allow_password_without_tls);
  if (const auto v = setting("ca_file")) s.ca_file = std::string(vorn::station::trimmed_setting(*v));
  // Needs the final value of s.tls, so it has to stay after flag("tls").
  if (!s.ca_file.empty() && !s.tls)
    s.errors.push_back(error_text("ca_file", s.ca_file, "n'a de sens qu'avec tls=on"));
  if (const auto v = setting("user")) s.user = std::string(vorn::station::trimmed_setting(*v));
  if (const auto v = setting("password")) s.password = *v;  // blanks kept: they may be part of it
  // The password checks come after user, password and both flags have been read. Their texts name
  // the key but never hold the password.
  if (!s.password.empty() && s.user.empty())
    s.errors.push_back("[network] password: un mot de passe sans user n'est pas envoyé");
  if (!s.password.empty() && !s.tls && !s.allow_password_without_tls)
    s.errors.push_back(
        "[network] password: le mot de passe n'est pas envoyé sans TLS (tls=on, ou "
        "allow_password_without_tls=on pour l'envoyer en clair)");
  return s;
}

std::string lines_topic(std::string_view flight, std::string_view station) {
  return "vorn/" + std::string(flight) + "/" + std::string(station) + "/lines";
}

std::string records_topic(std::string_view flight, std::string_view station) {
  return "vorn/" + std::string(flight) + "/" + std::string(station) + "/records";
}

std::string position_topic(std::string_view flight, std::string_view station) {
  return "vorn/" + std::string(flight) + "/" + std::string(station) + "/position";
}

// In MQTT "+" stands for exactly one level, so this takes in every station of the flight, this one
// included.
std::string flight_lines_filter(std::string_view flight) { return "vorn/" + std::string(flight) + "/+/lines"; }

std::string flight_positions_filter(std::string_view flight) {
  return "vorn/" + std::string(flight) + "/+/position";
}

namespace {

// The <station> of vorn/<flight>/<station><tail>, a valid name; nothing otherwise.
std::optional<std::string_view> station_of_topic(std::string_view topic, std::string_view flight,
                                                 std::string_view tail) {
  const std::string head = "vorn/" + std::string(flight) + "/";
  // The size test keeps head and tail from overlapping and asks for at least one character between
  // them. For flight F1, "vorn/F1/lines" has 13 characters against 8 + 6 = 14 and is refused;
  // otherwise both parts would match on the same slash and the length below would wrap around.
  if (topic.size() <= head.size() + tail.size() || topic.substr(0, head.size()) != head ||
      topic.substr(topic.size() - tail.size()) != tail)
    return std::nullopt;
  // The result is a view into topic and must not outlive it.
  const std::string_view station = topic.substr(head.size(), topic.size() - head.size() - tail.size());
  // A topic with an extra level, such as vorn/F1/a/b/lines, yields "a/b" here, which has to fail
  // as a station name.
  if (!valid_station_name(station)) return std::nullopt;
  return station;
}

}  // namespace

std::optional<std::string_view> station_of_lines_topic(std::string_view topic, std::string_view flight) {
  return station_of_topic(topic, flight, "/lines");
}

std::optional<std::string_view> station_of_position_topic(std::string_view topic, std::string_view flight) {
  return station_of_topic(topic, flight, "/position");
}

}  // namespace vorn::network
