#pragma once
// The group [web] of the settings file: the live view the station serves to
// the team's phones. Off unless `listen` names an address and a port.
//
//   [web]
//   listen=127.0.0.1:8080   ; an IP address and a port; 0.0.0.0:8080 serves the car's network
//   token=                  ; the secret every request carries (made when listening beyond the loopback)
//   tls=off                 ; on: HTTPS with a certificate the station makes once
//   hosts=vorn.local        ; other names the Host header may give, comma-separated
//
// Plain C++, no Qt.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::web {

struct WebSettings {
  bool enabled = false;
  std::string address;  // an IP literal, IPv6 without its brackets
  int port = 0;
  std::string token;    // empty: none set
  bool tls = false;
  std::vector<std::string> hosts;  // lower case
  // What could not be taken, naming the key ("[web] listen: ..."); with an
  // error in `listen` or `tls` the view stays off.
  std::vector<std::string> errors;
};

WebSettings parse_web_settings(const std::map<std::string, std::string>& group);

// Whether `address` (an IP literal) is a loopback address (127.0.0.0/8, ::1).
bool is_loopback_address(std::string_view address);
// Whether it listens on every address of the machine (0.0.0.0, ::).
bool is_any_address(std::string_view address);
// Whether `text` is an IPv4 address in dotted decimal.
bool is_ipv4_literal(std::string_view text);
// Whether `text` looks like an IPv6 address (hex digits, colons, dots).
bool is_ipv6_literal(std::string_view text);
// Whether a token may stand in a URL's query and a cookie as it is.
bool token_text_ok(std::string_view token);

}  // namespace vorn::web
