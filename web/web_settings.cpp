/*
 * Turns the values of the [web] group into a WebSettings, gathering a message for each refused
 * value instead of throwing. The listen key goes first, because parse_listen is the one place that
 * sets enabled; tls and token follow and can only clear it again. The address checks look at the
 * text alone, so no name is resolved.
 */
#include "web/web_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vorn::web {
namespace {

std::string trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// Leaves port alone on failure. from_chars takes a minus sign but no plus or blanks, so "-80"
// falls to the range test and "80a" to the end test.
bool parse_port(std::string_view text, int& port) {
  if (text.empty() || text.size() > 5) return false;
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < 1 || v > 65535) return false;
  port = v;
  return true;
}

void parse_listen(const std::string& text, WebSettings& s) {
  if (text.empty()) return;  // off
  std::string host;
  std::string_view port_text;
  if (text.front() == '[') {
    const auto close = text.find(']');
    // For "[::1]:8080" close is 4, the host is the 3 characters from 1 and the port starts at 6;
    // the size test keeps text[close + 1] in range.
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      s.errors.push_back("[web] listen: \"" + text + "\" is not [IPv6]:port");
      return;
    }
    host = text.substr(1, close - 1);
    port_text = std::string_view(text).substr(close + 2);
    if (!is_ipv6_literal(host)) {
      s.errors.push_back("[web] listen: \"" + host + "\" is not an IPv6 address");
      return;
    }
  } else {
    const auto colon = text.rfind(':');
    // The first and last colon must be the same one, so an IPv6 address without brackets is
    // refused.
    if (colon == std::string::npos || text.find(':') != colon) {
      s.errors.push_back("[web] listen: \"" + text + "\" is not address:port");
      return;
    }
    host = text.substr(0, colon);
    port_text = std::string_view(text).substr(colon + 1);
    if (!is_ipv4_literal(host)) {
      s.errors.push_back("[web] listen: \"" + host + "\" is not an IP address");
      return;
    }
  }
  if (!parse_port(port_text, s.port)) {
    s.errors.push_back("[web] listen: \"" + std::string(port_text) + "\" is not a port (1 to 65535)");
    return;
  }
  // Set last, so each early return above leaves the view off.
  s.address = lower(host);
  s.enabled = true;
}

}  // namespace

bool is_ipv4_literal(std::string_view text) {
  int parts = 0;
  while (true) {
    std::size_t n = 0;
    int v = 0;
    while (n < text.size() && std::isdigit(static_cast<unsigned char>(text[n]))) v = v * 10 + (text[n++] - '0');
    if (n == 0 || n > 3 || v > 255) return false;
    ++parts;
    text.remove_prefix(n);
    // "1.2.3" ends here with 3 parts and fails; "1.2.3." goes round once more and fails on n == 0.
    if (text.empty()) return parts == 4;
    if (text.front() != '.' || parts == 4) return false;
    text.remove_prefix(1);
  }
}

bool is_ipv6_literal(std::string_view text) {
  if (text.size() < 2 || text.size() > 45 || text.find(':') == std::string_view::npos) return false;
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; });
}

bool is_loopback_address(std::string_view address) {
  if (address == "::1") return true;
  // The prefix alone would also accept a name such as "127.example".
  return is_ipv4_literal(address) && address.substr(0, 4) == "127.";
}

bool is_any_address(std::string_view address) { return address == "0.0.0.0" || address == "::"; }

bool token_text_ok(std::string_view token) {
  return !token.empty() && token.size() <= 256 && std::all_of(token.begin(), token.end(), [](unsigned char c) {
           return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
         });
}

WebSettings parse_web_settings(const std::map<std::string, std::string>& group) {
  WebSettings s;
  auto value = [&](const char* key) -> std::string {
    const auto it = group.find(key);
    return it == group.end() ? std::string() : trimmed(it->second);
  };
  parse_listen(value("listen"), s);
  const std::string tls = lower(value("tls"));
  if (tls == "on") {
    s.tls = true;
  } else if (!tls.empty() && tls != "off") {
    s.errors.push_back("[web] tls: \"" + tls + "\" is neither on nor off");
    // A mistyped tls must not end in serving plain HTTP.
    s.enabled = false;
  }
  s.token = value("token");
  if (!s.token.empty() && !token_text_ok(s.token)) {
    // Unlike the other messages, this one does not quote the value, which is a secret.
    s.errors.push_back("[web] token: only letters, digits and - _ . ~ (at most 256)");
    s.enabled = false;
  }
  std::string hosts = value("hosts");
  std::size_t start = 0;
  // For "a,,b" start runs 0, 2, 3, 5: the empty middle is dropped, and comma, capped at size(),
  // ends the loop after "b".
  while (start <= hosts.size()) {
    const std::size_t comma = std::min(hosts.find(',', start), hosts.size());
    std::string name = lower(trimmed(std::string_view(hosts).substr(start, comma - start)));
    if (!name.empty() && name.back() == '.') name.pop_back();
    if (!name.empty()) s.hosts.push_back(name);
    start = comma + 1;
  }
  if (!s.enabled) s.address.clear();
  return s;
}

}  // namespace vorn::web
