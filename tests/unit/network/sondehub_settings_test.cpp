// The [sondehub] settings: what turns the upload on, the callsigns it needs
// (the payload's from [payload] callsign by default), the addresses it may
// use, and the measures sent as temp and batt.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "network/sondehub_settings.h"

namespace {

using vorn::network::ListenerPosition;
using vorn::network::SondehubSettings;

// Stands in for the settings file: the parser asks for a key through a callback, answered here
// from a map, so a test lists just the keys it is about. The second argument is the callsign list
// of the [payload] group, empty unless a test gives one.
SondehubSettings settings(const std::map<std::string, std::string>& keys, std::vector<std::string> payload = {}) {
  return vorn::network::sondehub_settings(
      [&](std::string_view key) -> std::optional<std::string> {
        // The map compares std::string keys with the default order, so the string_view must be
        // copied into a string before the lookup.
        const auto it = keys.find(std::string(key));
        // An absent key gives nullopt, which keeps it apart from a key present with an empty
        // value.
        if (it == keys.end()) return std::nullopt;
        return it->second;
      },
      payload);
}

// Looks for the part inside each message separately, so a match never spans two errors, and
// neither their order nor the rest of their wording matters.
bool mentions(const SondehubSettings& s, const std::string& part) {
  for (const std::string& e : s.errors)
    if (e.find(part) != std::string::npos) return true;
  return false;
}

TEST(SondehubSettings, OffByDefaultAndNothingAskedThen) {
  const SondehubSettings s = settings({});
  EXPECT_FALSE(s.upload);
  EXPECT_FALSE(s.usable());
  // Missing callsigns count as errors once the upload is on; with it off the settings are unusable
  // but nothing is reported.
  EXPECT_TRUE(s.errors.empty());
  EXPECT_EQ(s.url, "https://api.v2.sondehub.org");
  EXPECT_EQ(s.position, ListenerPosition::Off);
}

// With two callsigns in the group the first is taken, F4ABC-11. A payload_callsign key wins over
// the group, and the blanks around its value are dropped.
TEST(SondehubSettings, PayloadCallsignComesFromThePayloadGroupUnlessGiven) {
  const SondehubSettings from_payload =
      settings({{"upload", "on"}, {"uploader_callsign", "F4XYZ"}}, {"F4ABC-11", "F4ABC-12"});
  EXPECT_TRUE(from_payload.usable());
  EXPECT_EQ(from_payload.payload_callsign, "F4ABC-11");
  const SondehubSettings given =
      settings({{"upload", "on"}, {"uploader_callsign", "F4XYZ"}, {"payload_callsign", " VORN-3 "}}, {"F4ABC-11"});
  EXPECT_EQ(given.payload_callsign, "VORN-3");
}

TEST(SondehubSettings, UploadWithoutCallsignsIsRefusedNamingTheKeys) {
  const SondehubSettings s = settings({{"upload", "on"}});
  EXPECT_FALSE(s.usable());
  EXPECT_TRUE(mentions(s, "uploader_callsign"));
  // Neither payload key: the message names both.
  EXPECT_TRUE(mentions(s, "[sondehub] payload_callsign et [payload] callsign"));
}

struct UrlCase {
  const char* url;
  bool allowed;
};

TEST(SondehubSettings, HttpsOnlyExceptALoopbackServer) {
  for (const UrlCase& c : {UrlCase{"https://api.v2.sondehub.org", true}, UrlCase{"https://example.org:8443/x", true},
                           UrlCase{"http://127.0.0.1:8080", true}, UrlCase{"http://127.3.2.1", true},
                           UrlCase{"http://localhost:5000", true}, UrlCase{"http://[::1]:5000", true},
                           UrlCase{"http://api.v2.sondehub.org", false}, UrlCase{"http://127.0.0.1.evil.org", false},
                           UrlCase{"http://10.0.0.1:8080", false}, UrlCase{"http://127.0.0.1:80x", false},
                           UrlCase{"ftp://127.0.0.1", false}, UrlCase{"https://", false}, UrlCase{"", false},
                           UrlCase{"https://a b", false}}) {
    EXPECT_EQ(vorn::network::sondehub_url_allowed(c.url), c.allowed) << c.url;
  }
  const SondehubSettings s =
      settings({{"upload", "on"}, {"uploader_callsign", "F4XYZ"}, {"url", "http://127.0.0.1:9000/"}}, {"P"});
  EXPECT_TRUE(s.usable());
  EXPECT_EQ(s.url, "http://127.0.0.1:9000");  // no trailing '/'
  // No upload key here: a bad url is reported even while the upload is off.
  EXPECT_TRUE(mentions(settings({{"url", "http://sondehub.org"}}), "[sondehub] url="));
}

// All six bad values go in together, so this also checks that one error does not stop the reading
// of the other keys. A blank inside a callsign is refused, and measure9 is past the last measure
// accepted.
TEST(SondehubSettings, ValuesThatCannotBeTakenAreEachToldByKey) {
  const SondehubSettings s = settings({{"upload", "oui"},
                                       {"dev", "1"},
                                       {"position", "car"},
                                       {"temp", "measure9"},
                                       {"batt", "mesure2"},
                                       {"uploader_callsign", "F4 XYZ"}});
  for (const char* key : {"upload=", "dev=", "position=", "temp=", "batt=", "uploader_callsign="})
    EXPECT_TRUE(mentions(s, std::string("[sondehub] ") + key)) << key;
}

TEST(SondehubSettings, ListenerPositionAndMeasures) {
  const SondehubSettings s = settings({{"upload", "on"},
                                       {"uploader_callsign", "F4XYZ"},
                                       {"position", "mobile"},
                                       {"dev", "on"},
                                       {"temp", "measure3"},
                                       {"batt", "measure8"}},
                                      {"P"});
  EXPECT_TRUE(s.usable());
  EXPECT_EQ(s.position, ListenerPosition::Mobile);
  EXPECT_TRUE(s.dev);
  // The number is the one in the key's value, counted from 1: measure3 gives 3.
  EXPECT_EQ(s.temp_measure, 3);
  EXPECT_EQ(s.batt_measure, 8);
}

}  // namespace
