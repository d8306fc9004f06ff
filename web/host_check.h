#pragma once
// The Host header of a request against what the view answers to: the
// listening address (or, listening on every address, any address of the
// machine), the loopback names when it listens on the loopback, and the names
// of [web] hosts. A page of another site whose name was made to point at the
// station (DNS rebinding) sends its own name, and is refused. Plain C++.
#include <string>
#include <string_view>
#include <vector>

namespace vorn::web {

struct HostRule {
  int port = 0;
  std::vector<std::string> addresses;  // IP literals, lower case, IPv6 without brackets
  std::vector<std::string> names;      // lower case, no trailing dot
  bool tls = false;                    // a Host without port means 443 (else 80)
};

bool host_allowed(std::string_view host_header, const HostRule& rule);

}  // namespace vorn::web
