/*
 * Turns the raw texts of the [sondehub] group into a checked SondehubSettings, reading each key
 * through the lookup function it is given. A value that fails its check leaves the default in
 * place and adds a French text to errors, and reading goes on, so one pass can report several bad
 * keys. As usable() wants errors empty, a bad value in a minor key such as temp also blocks the
 * upload. The upload flag has to be read before the callsigns, because a missing callsign is an
 * error only when uploading is on.
 */
#include "network/sondehub_settings.h"

#include <charconv>

#include "station/setting_text.h"

namespace vorn::network {
namespace {

using vorn::station::trimmed_setting;

std::string error_text(std::string_view key, std::string_view value, std::string_view expected) {
  return vorn::station::setting_error("sondehub", key, value, expected);
}

// A callsign as the network shows it: 1 to 32 of A-Z a-z 0-9 - _ / . (no blank, no quote).
bool valid_callsign(std::string_view c) {
  if (c.empty() || c.size() > 32) return false;
  for (char ch : c) {
    const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
                    ch == '_' || ch == '/' || ch == '.';
    if (!ok) return false;
  }
  return true;
}

// "measure1" .. "measure8".
std::optional<int> measure_number(std::string_view v) {
  constexpr std::string_view head = "measure";
  if (v.substr(0, head.size()) != head) return std::nullopt;
  const std::string_view digits = v.substr(head.size());
  int n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // from_chars stops at the first character that is no digit, so end must be the end of the text:
  // "measure3x" reads 3 but is refused. "measure" alone, "measure0" and "measure9" are refused
  // too, while "measure08" gives 8.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || n < 1 || n > 8) return std::nullopt;
  return n;
}

bool loopback_host(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  // Judged by the text alone, without a name lookup. After this prefix only digits and dots may
  // follow, which keeps out a name such as 127.0.0.1.test.
  if (host.substr(0, 4) != "127.") return false;
  int dots = 0;
  for (char c : host) {
    if (c == '.') ++dots;
    else if (c < '0' || c > '9') return false;
  }
  return dots == 3;
}

}  // namespace

bool sondehub_url_allowed(std::string_view url) {
  if (url.find_first_of(" \t\r\n\"\\") != std::string_view::npos) return false;
  constexpr std::string_view https = "https://", http = "http://";
  if (url.substr(0, https.size()) == https) return url.size() > https.size();
  if (url.substr(0, http.size()) != http) return false;
  std::string_view rest = url.substr(http.size());
  rest = rest.substr(0, rest.find('/'));
  // The port, after the host (an IPv6 host is in brackets).
  const auto colon = rest.rfind(':');
  // The colons inside an IPv6 host are no port mark, so the last colon counts only when it comes
  // after the bracket. In "[::1]" the colon is at 2 and the bracket at 4: no port. In "[::1]:8080"
  // they are at 5 and 4: the host is "[::1]" and the port "8080".
  const auto bracket = rest.rfind(']');
  std::string_view host = rest;
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = rest.substr(0, colon);
    const std::string_view port = rest.substr(colon + 1);
    if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) return false;
  }
  return loopback_host(host);
}

SondehubSettings sondehub_settings(const SondehubLookup& setting, const std::vector<std::string>& payload_callsigns) {
  SondehubSettings s;
  auto flag = [&](std::string_view key, bool& target) {
    if (const auto v = setting(key)) {
      const std::string_view t = trimmed_setting(*v);
      if (t == "on") target = true;
      else if (t == "off") target = false;
      else s.errors.push_back(error_text(key, *v, "\"on\" ou \"off\" est attendu"));
    }
  };
  flag("upload", s.upload);
  flag("dev", s.dev);

  // A key that is present but blank is an error here, as valid_callsign refuses an empty text. For
  // payload_callsign below, blank counts as absent and leads to the fallback.
  if (const auto v = setting("uploader_callsign")) {
    const std::string_view t = trimmed_setting(*v);
    if (valid_callsign(t)) s.uploader_callsign = std::string(t);
    else s.errors.push_back(error_text("uploader_callsign", *v, "1 à 32 caractères parmi A-Z a-z 0-9 - _ / . sont attendus"));
  } else if (s.upload) {
    s.errors.push_back("[sondehub] uploader_callsign manque: l'indicatif de la station est nécessaire pour envoyer");
  }

  if (const auto v = setting("payload_callsign"); v && !trimmed_setting(*v).empty()) {
    const std::string_view t = trimmed_setting(*v);
    if (valid_callsign(t)) s.payload_callsign = std::string(t);
    else s.errors.push_back(error_text("payload_callsign", *v, "1 à 32 caractères parmi A-Z a-z 0-9 - _ / . sont attendus"));
  } else if (!payload_callsigns.empty() && valid_callsign(payload_callsigns.front())) {
    // Only the first of the [payload] callsigns is tried. If it is not valid the later ones are
    // not looked at, and with upload on the error below is added.
    s.payload_callsign = payload_callsigns.front();
  } else if (s.upload) {
    s.errors.push_back(
        "[sondehub] payload_callsign et [payload] callsign manquent: l'indicatif de la charge utile est nécessaire "
        "pour envoyer");
  }

  if (const auto v = setting("url")) {
    std::string t(trimmed_setting(*v));
    while (!t.empty() && t.back() == '/') t.pop_back();
    if (sondehub_url_allowed(t)) s.url = std::move(t);
    else s.errors.push_back(error_text("url", *v, "une adresse https:// est attendue (http:// pour un serveur local 127.0.0.1 seulement)"));
  }

  if (const auto v = setting("position")) {
    const std::string_view t = trimmed_setting(*v);
    if (t == "off") s.position = ListenerPosition::Off;
    else if (t == "fixed") s.position = ListenerPosition::Fixed;
    else if (t == "mobile") s.position = ListenerPosition::Mobile;
    else s.errors.push_back(error_text("position", *v, "\"off\", \"fixed\" ou \"mobile\" est attendu"));
  }

  // Each pair ties a key to the address of its field, so one loop body serves both. An absent or
  // blank key leaves the field at 0.
  for (auto [key, target] : {std::pair<std::string_view, int*>{"temp", &s.temp_measure},
                             std::pair<std::string_view, int*>{"batt", &s.batt_measure}}) {
    if (const auto v = setting(key); v && !trimmed_setting(*v).empty()) {
      if (const auto n = measure_number(trimmed_setting(*v))) *target = *n;
      else s.errors.push_back(error_text(key, *v, "\"measure1\" à \"measure8\" est attendu"));
    }
  }
  return s;
}

}  // namespace vorn::network
