/*
 * Feeds key and value pairs to parse_web_settings and checks the resulting settings together with
 * the errors that explain a refusal. A refused value leaves the view disabled and adds an error
 * starting with the section and key, while an empty listen disables it silently. The last test
 * covers the two address classifiers on their own.
 */
#include <gtest/gtest.h>

#include "web/web_settings.h"

namespace vorn::web {
namespace {

// One listen text and its expected result. The address is compared in every row, so a refused text
// must leave it empty; the port is compared only in enabled rows, and the 0 in the others is a
// filler.
struct ListenCase {
  const char* listen;
  bool enabled;
  const char* address;
  int port;
};

TEST(WebSettings, ListenNamesAnAddressAndAPort) {
  const ListenCase cases[] = {
      {"", false, "", 0},
      {"127.0.0.1:8080", true, "127.0.0.1", 8080},
      {" 0.0.0.0:80 ", true, "0.0.0.0", 80},
      {"[::1]:8443", true, "::1", 8443},
      {"[::]:1", true, "::", 1},
      {"8080", false, "", 0},
      {"localhost:8080", false, "", 0},     // a name could point anywhere: an address is asked for
      {"127.0.0.1", false, "", 0},
      {"127.0.0.1:0", false, "", 0},
      {"127.0.0.1:65536", false, "", 0},
      {"127.0.0.1:80x", false, "", 0},
      {"256.0.0.1:80", false, "", 0},
      {"1.2.3:80", false, "", 0},
      {"::1:8080", false, "", 0},           // IPv6 needs its brackets
      {"[::1]8080", false, "", 0},
      {"[zz]:8080", false, "", 0},
  };
  for (const ListenCase& c : cases) {
    const WebSettings s = parse_web_settings({{"listen", c.listen}});
    EXPECT_EQ(s.enabled, c.enabled) << c.listen;
    EXPECT_EQ(s.address, c.address) << c.listen;
    if (c.enabled) EXPECT_EQ(s.port, c.port) << c.listen;
    // Every refusal names its key; nothing said for a view left off.
    EXPECT_EQ(s.errors.empty(), c.enabled || std::string(c.listen).empty()) << c.listen;
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    for (const std::string& e : s.errors) EXPECT_EQ(e.rfind("[web] listen: ", 0), 0u) << e;
  }
}

TEST(WebSettings, TlsTokenAndHosts) {
  // The hosts value shows the clean-up of a list: blanks around items are trimmed, letters
  // lowered, a final dot dropped and the blank item between the commas skipped.
  WebSettings s = parse_web_settings(
      {{"listen", "0.0.0.0:8443"}, {"tls", "ON"}, {"token", "abc-DEF_1.~"}, {"hosts", " Vorn.Local., ,chase "}});
  EXPECT_TRUE(s.enabled);
  EXPECT_TRUE(s.tls);
  EXPECT_EQ(s.token, "abc-DEF_1.~");
  EXPECT_EQ(s.hosts, (std::vector<std::string>{"vorn.local", "chase"}));
  EXPECT_TRUE(s.errors.empty());

  // A value it cannot take keeps the view off rather than serving it otherwise than meant.
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"tls", "yes"}, {"token", "a b"}, {"token", "jeton&x=1"}, {"token", std::string(257, 'a')}}) {
    // The listen value is a good one, so the refusal can come only from the key under test.
    s = parse_web_settings({{"listen", "127.0.0.1:8080"}, {key, value}});
    EXPECT_FALSE(s.enabled) << key << "=" << value;
    // This has to be an assertion because the next line reads errors[0].
    ASSERT_EQ(s.errors.size(), 1u) << key << "=" << value;
    EXPECT_EQ(s.errors[0].rfind("[web] " + key + ": ", 0), 0u) << s.errors[0];
  }
}

TEST(WebSettings, AddressKinds) {
  EXPECT_TRUE(is_loopback_address("127.0.0.1"));
  // The whole 127.x.x.x range is loopback, not just 127.0.0.1.
  EXPECT_TRUE(is_loopback_address("127.3.2.1"));
  EXPECT_TRUE(is_loopback_address("::1"));
  EXPECT_FALSE(is_loopback_address("0.0.0.0"));
  EXPECT_FALSE(is_loopback_address("192.168.1.5"));
  EXPECT_FALSE(is_loopback_address("1127.0.0.1"));
  EXPECT_TRUE(is_any_address("0.0.0.0"));
  EXPECT_TRUE(is_any_address("::"));
  EXPECT_FALSE(is_any_address("127.0.0.1"));
}

}  // namespace
}  // namespace vorn::web
