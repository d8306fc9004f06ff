/*
 * Splits a Host header into name and port, then accepts it only if the port is the rule's and the
 * name, in lower case, equals one of its addresses or names. With port 8080, "Station.local.:8080"
 * is looked up as "station.local". Malformed input is refused, not repaired.
 */
#include "web/host_check.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vorn::web {

bool host_allowed(std::string_view host, const HostRule& rule) {
  if (host.empty() || host.size() > 255) return false;
  std::string_view name = host;
  std::string_view port;
  if (host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    name = host.substr(1, close - 1);
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
    }
  } else if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
    if (host.find(':') != colon) return false;  // an IPv6 address needs its brackets
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
  }
  // A missing or empty port keeps this default.
  int p = rule.tls ? 443 : 80;
  if (!port.empty()) {
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
    // The number must take up the whole port text: "80x" stops at the x and is refused.
    if (ec != std::errc() || end != port.data() + port.size()) return false;
  }
  if (p != rule.port) return false;
  std::string n(name);
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // One trailing dot, the mark of a fully qualified name, is dropped because the rule's names
  // carry none.
  if (!n.empty() && n.back() == '.') n.pop_back();
  return std::find(rule.addresses.begin(), rule.addresses.end(), n) != rule.addresses.end() ||
         std::find(rule.names.begin(), rule.names.end(), n) != rule.names.end();
}

}  // namespace vorn::web
