/*
 * Checks that host_allowed passes a Host text only when both its host part and its port fit the
 * HostRule. The first test keeps one rule and varies the text; the second leaves the port out of
 * the text and varies the rule.
 */
#include <gtest/gtest.h>

#include "web/host_check.h"

namespace vorn::web {
namespace {

TEST(HostCheck, OnlyTheStationsAddressesAndNames) {
  // The rule holds its IPv6 address bare, while the text must bracket it.
  const HostRule rule{8080, {"192.168.1.5", "127.0.0.1", "fe80::1"}, {"vorn.local", "localhost"}, false};
  const std::pair<const char*, bool> cases[] = {
      {"192.168.1.5:8080", true},
      {"127.0.0.1:8080", true},
      {"localhost:8080", true},
      {"LOCALHOST:8080", true},
      {"vorn.local.:8080", true},
      {"[fe80::1]:8080", true},
      {"evil.example:8080", false},          // a rebinding page sends its own name
      {"192.168.1.5.evil.example:8080", false},
      {"192.168.1.6:8080", false},
      {"192.168.1.5:8081", false},
      {"192.168.1.5", false},                // no port: 80, not the one it listens on
      {"192.168.1.5:", false},
      {"192.168.1.5:8080x", false},
      {"fe80::1:8080", false},
      {"[fe80::1:8080", false},
      {"", false},
  };
  for (const auto& [host, allowed] : cases) EXPECT_EQ(host_allowed(host, rule), allowed) << host;
}

// With no port in the text, the rule's last field picks one: true gives 443, false gives 80. The
// second case fails because 80 is not the rule's 443.
TEST(HostCheck, DefaultPortFollowsTls) {
  EXPECT_TRUE(host_allowed("vorn.local", HostRule{443, {}, {"vorn.local"}, true}));
  EXPECT_FALSE(host_allowed("vorn.local", HostRule{443, {}, {"vorn.local"}, false}));
  EXPECT_TRUE(host_allowed("vorn.local", HostRule{80, {}, {"vorn.local"}, false}));
}

}  // namespace
}  // namespace vorn::web
