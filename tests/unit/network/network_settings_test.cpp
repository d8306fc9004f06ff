// The [network] group: what it takes, what it refuses (each refusal naming
// its key, never showing the password), and the topics it gives.
#include <gtest/gtest.h>

#include <map>

#include "network/network_settings.h"

namespace vorn::network {
namespace {

// Feeds a map to network_settings() through its lookup callback. An absent key gives nullopt,
// which stays distinct from a key that is present but blank.
NetworkSettings read(const std::map<std::string, std::string>& group) {
  // The return type is spelled out because the two returns, nullopt and a string, would not deduce
  // to one type.
  return network_settings([&](std::string_view key) -> std::optional<std::string> {
    const auto it = group.find(std::string(key));
    if (it == group.end()) return std::nullopt;
    return it->second;
  });
}

// A group with no errors. Tests copy it and change a key or two, so an error can be traced to that
// change.
const std::map<std::string, std::string> kGood = {{"broker", "127.0.0.1:1883"}, {"station", "colline"},
                                                  {"flight", "vol-7"}};

TEST(NetworkSettings, WithoutABrokerTheStationStaysOnItsOwn) {
  EXPECT_FALSE(read({}).enabled);
  // A blank broker counts as none, and the bad station name beside it is then not reported.
  EXPECT_FALSE(read({{"broker", "  "}, {"station", "bad/name"}}).enabled);
  EXPECT_TRUE(read({{"broker", "  "}, {"station", "bad/name"}}).errors.empty());
}

TEST(NetworkSettings, AGoodGroupIsTaken) {
  auto g = kGood;
  g["tls"] = "on";
  g["ca_file"] = "ca.pem";
  g["user"] = "colline";
  // The blanks at both ends belong to the password and must survive.
  g["password"] = " s3cret ";
  const NetworkSettings s = read(g);
  EXPECT_TRUE(s.usable()) << (s.errors.empty() ? "" : s.errors.front());
  EXPECT_EQ(s.host, "127.0.0.1");
  EXPECT_EQ(s.port, 1883);
  EXPECT_EQ(s.station, "colline");
  EXPECT_EQ(s.flight, "vol-7");
  EXPECT_TRUE(s.tls);
  EXPECT_EQ(s.ca_file, "ca.pem");
  EXPECT_EQ(s.password, " s3cret ");
  // The brackets separate the address's colons from the port's and are not part of the host.
  EXPECT_EQ(read({{"broker", "[::1]:8883"}, {"station", "a"}, {"flight", "b"}}).host, "::1");
}

TEST(NetworkSettings, EachBadValueIsToldWithItsKey) {
  // Ports 0 and 65536 lie just outside the valid range. An IPv6 address without brackets is
  // refused, and the switches do not take "yes" or "1" for "on".
  const struct {
    const char* key;
    const char* value;  // nullptr: the key is left out
  } cases[] = {
      {"broker", "localhost"}, {"broker", "localhost:0"}, {"broker", "localhost:65536"}, {"broker", ":1883"},
      {"broker", "::1:1883"},  {"broker", "host:18x3"},   {"station", nullptr},          {"station", "a/b"},
      {"station", "+"},        {"station", "é"},          {"flight", nullptr},          {"flight", "#"},
      {"tls", "yes"},          {"allow_password_without_tls", "1"},
  };
  for (const auto& c : cases) {
    auto g = kGood;
    if (c.value) g[c.key] = c.value;
    else g.erase(c.key);
    const NetworkSettings s = read(g);
    // Exactly one error is expected, so a bad value must not set off a second complaint. Stopping
    // here also protects the errors[0] below.
    ASSERT_EQ(s.errors.size(), 1u) << c.key << "=" << (c.value ? c.value : "(absent)");
    EXPECT_NE(s.errors[0].find(std::string("[network] ") + c.key), std::string::npos) << s.errors[0];
    EXPECT_FALSE(s.usable());
  }
}

TEST(NetworkSettings, ThePasswordGoesOnlyOverTlsUnlessTheSettingsSaySo) {
  auto g = kGood;
  g["user"] = "colline";
  g["password"] = "hunter2";
  NetworkSettings s = read(g);
  ASSERT_EQ(s.errors.size(), 1u);
  EXPECT_NE(s.errors[0].find("[network] password"), std::string::npos);
  EXPECT_NE(s.errors[0].find("TLS"), std::string::npos);
  EXPECT_EQ(s.errors[0].find("hunter2"), std::string::npos) << "the password is never shown";

  g["allow_password_without_tls"] = "on";
  EXPECT_TRUE(read(g).usable());
  // The permission is withdrawn before TLS is turned on, to show that either one is enough alone.
  g.erase("allow_password_without_tls");
  g["tls"] = "on";
  EXPECT_TRUE(read(g).usable());

  // A password without a user is an error even over TLS, and that message must not show it either.
  g.erase("user");
  s = read(g);
  ASSERT_EQ(s.errors.size(), 1u);
  EXPECT_EQ(s.errors[0].find("hunter2"), std::string::npos);
}

TEST(NetworkSettings, TopicsOfAFlight) {
  EXPECT_EQ(lines_topic("vol-7", "colline"), "vorn/vol-7/colline/lines");
  EXPECT_EQ(records_topic("vol-7", "colline"), "vorn/vol-7/colline/records");
  EXPECT_EQ(flight_lines_filter("vol-7"), "vorn/vol-7/+/lines");
  // The reverse of lines_topic(): it gives the station only when flight, root and last level match
  // and exactly one non-empty level stands between them.
  EXPECT_EQ(station_of_lines_topic("vorn/vol-7/voiture/lines", "vol-7"), "voiture");
  for (const char* other : {"vorn/vol-8/voiture/lines", "vorn/vol-7/voiture/records", "vorn/vol-7//lines",
                            "vorn/vol-7/a/b/lines", "vorn/vol-7/lines", "x/vol-7/voiture/lines"})
    EXPECT_FALSE(station_of_lines_topic(other, "vol-7")) << other;
}

}  // namespace
}  // namespace vorn::network
