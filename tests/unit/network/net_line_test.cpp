// The message of a line between stations: every byte survives, the payload is
// valid UTF-8 JSON, and anything malformed, oversize or out of range is refused
// with a reason.
#include <gtest/gtest.h>

#include <string>

#include "network/flat_json.h"
#include "network/net_line.h"
#include "network/station_name.h"
#include "tests/support/case_print.h"

namespace vorn::network {
namespace {

// Checks how a line between stations is written as JSON and read back, which payloads are refused
// and why, which station names are accepted, and how a flat object with a repeated key is treated.
// The valid line built here is the common base: the round trip changes its bytes, while with() and
// without() alter a single field of its encoded payload, so that a refusal can be traced to that
// field. Refusals are checked by looking for a fragment of the reason told.
NetLine sample() {
  NetLine l;
  l.station = "colline";
  l.session = "20261222T101500-4f2a";
  l.sequence = 42;
  l.utc_ms = 1797935700123;
  l.journal_time = "10:15:00";
  l.bytes = "$GPGGA,101500,4530.00,N,00510.00,E,1,07,1.2,1234.5,M,,,,*00";
  return l;
}

// Compares field by field, so that a failed round trip names the field that changed.
void expect_same(const NetLine& a, const NetLine& b) {
  EXPECT_EQ(a.station, b.station);
  EXPECT_EQ(a.session, b.session);
  EXPECT_EQ(a.sequence, b.sequence);
  EXPECT_EQ(a.utc_ms, b.utc_ms);
  EXPECT_EQ(a.journal_time, b.journal_time);
  EXPECT_EQ(a.bytes, b.bytes);
}

// Accepts ASCII and the two-byte forms of U+0080 to U+00FF, nothing else. Byte E9 travels as C3 A9
// and passes; a bare E9 fails, and so does a lead byte at the end of the string. Longer UTF-8
// sequences are refused too, since a single byte of a line never needs one.
bool valid_utf8_ascii_or_latin1_pairs(const std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) continue;
    if ((b & 0xe0) != 0xc0 || b < 0xc2 || b > 0xc3 || i + 1 >= s.size()) return false;
    // The increment consumes the second byte of the pair; otherwise the next turn would take it
    // for a lead byte and refuse it. The length test above keeps the index in range.
    if ((static_cast<unsigned char>(s[++i]) & 0xc0) != 0x80) return false;
  }
  return true;
}

TEST(NetLine, EncodesTheAgreedFieldsInOrder) {
  NetLine l = sample();
  l.bytes = "A\"\\\x01\xe9";
  EXPECT_EQ(encode_net_line(l),
            "{\"station\":\"colline\",\"session\":\"20261222T101500-4f2a\",\"sequence\":42,"
            "\"utc_ms\":1797935700123,\"journal_time\":\"10:15:00\",\"line\":\"A\\\"\\\\\\u0001\xc3\xa9\"}");
}

TEST(NetLine, EveryByteButCrSurvivesAndThePayloadIsUtf8) {
  NetLine l = sample();
  l.bytes.clear();
  // The counter is an int because an eight-bit one could not reach 256 and the loop would not end.
  // CR is left out since decoding refuses it, as the line_cr case shows.
  for (int b = 0; b < 256; ++b)
    if (b != '\r') l.bytes += char(b);
  const std::string payload = encode_net_line(l);
  EXPECT_TRUE(valid_utf8_ascii_or_latin1_pairs(payload));
  std::string why;
  const auto back = decode_net_line(payload, 4096, why);
  ASSERT_TRUE(back) << why;
  expect_same(*back, l);
}

TEST(NetLine, ReadsOtherSpellingsOfTheSameObject) {
  std::string why;
  // Blanks, another order, \u escapes for the Latin-1 characters, an unknown
  // field (a later version's) ignored.
  const auto m = decode_net_line(
      " {\"line\":\"caf\\u00e9 \\u00ff\\/\", \"journal_time\":\"23:59:59\",\"utc_ms\":0,\n"
      "\"extra\":true, \"version\":2.5, \"sequence\":9223372036854775807,\"session\":\"s\",\"station\":\"a-b_c.2\"} ",
      4096, why);
  ASSERT_TRUE(m) << why;
  EXPECT_EQ(m->bytes, "caf\xe9 \xff/");
  // This is 2^63 - 1, the largest signed 64-bit value, and it is still accepted.
  EXPECT_EQ(m->sequence, 9223372036854775807u);
  EXPECT_EQ(m->station, "a-b_c.2");
  EXPECT_EQ(m->journal_time, "23:59:59");
}

struct BadCase {
  const char* name;
  std::string payload;
  const char* reason;  // a part of the reason told
};
void PrintTo(const BadCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("payload", c.payload)("reason", c.reason);
}

// `field` replaced by `value` (raw JSON) in the sample's payload.
std::string with(const std::string& field, const std::string& value) {
  std::string p = encode_net_line(sample());
  const std::string key = "\"" + field + "\":";
  // The value starts right after the colon. A text value ends at the next quote, a search that
  // ignores escapes and holds only because the sample's values contain none; a number ends at the
  // comma or the brace. For example, "sequence":42, becomes "sequence":0, with the rest untouched.
  const std::size_t at = p.find(key) + key.size();
  std::size_t end = at;
  if (p[at] == '"') {
    end = p.find('"', at + 1) + 1;
  } else {
    while (p[end] != ',' && p[end] != '}') ++end;
  }
  return p.substr(0, at) + value + p.substr(end);
}
std::string without(const std::string& field) {
  std::string p = encode_net_line(sample());
  const std::size_t at = p.find("\"" + field + "\":");
  // One comma must go with the field, or the object would fail as bad JSON instead of for the
  // missing key. The first field, at index 1, loses the comma after it, the others the one before.
  // The last field finds no further key, so the closing brace is put back. Commas inside the
  // sample's line are not followed by a quote and so do not match.
  std::size_t end = p.find(",\"", at + 1);
  if (at == 1) return "{" + p.substr(end + 1);
  return p.substr(0, at - 1) + (end == std::string::npos ? "}" : p.substr(end));
}

class NetLineRefused : public ::testing::TestWithParam<BadCase> {};

TEST_P(NetLineRefused, WithAReason) {
  std::string why;
  EXPECT_FALSE(decode_net_line(GetParam().payload, 1024, why));
  // Matching the reason shows that the payload was refused for the fault meant and not by some
  // other check.
  EXPECT_NE(why.find(GetParam().reason), std::string::npos) << why;
}

// The truncated payload stops inside the session text. In duplicate_key and nested_value,
// substr(1) drops the sample's opening brace so that the new member comes first. The huge sequence
// exceeds even an unsigned 64-bit integer, hence "pas un entier" and not "hors limites". The bytes
// C1 A9 would be a two-byte spelling of the ASCII letter i, which UTF-8 forbids.
INSTANTIATE_TEST_SUITE_P(
    Payloads, NetLineRefused,
    ::testing::Values(
        BadCase{"empty", "", "pas un objet"}, BadCase{"not_json", "hello", "pas un objet"}, BadCase{"array", "[1,2]", "pas un objet"},
        BadCase{"truncated", encode_net_line(sample()).substr(0, 40), "non termine"},
        BadCase{"trailing_text", encode_net_line(sample()) + "x", "apres l'objet"},
        BadCase{"oversize", with("line", "\"" + std::string(1100, 'x') + "\""), "plus de 1024"},
        BadCase{"no_station", without("station"), "\"station\""}, BadCase{"no_session", without("session"), "\"session\""},
        BadCase{"no_sequence", without("sequence"), "\"sequence\""}, BadCase{"no_utc", without("utc_ms"), "\"utc_ms\""},
        BadCase{"no_time", without("journal_time"), "\"journal_time\""}, BadCase{"no_line", without("line"), "\"line\""},
        BadCase{"duplicate_key", "{\"station\":\"a\"," + encode_net_line(sample()).substr(1), "en double"},
        BadCase{"sequence_zero", with("sequence", "0"), "hors limites"}, BadCase{"sequence_negative", with("sequence", "-3"), "hors limites"},
        BadCase{"sequence_fraction", with("sequence", "4.5"), "pas un entier"},
        BadCase{"sequence_text", with("sequence", "\"4\""), "pas un entier"},
        BadCase{"sequence_huge", with("sequence", "99999999999999999999"), "pas un entier"},
        BadCase{"utc_negative", with("utc_ms", "-1"), "hors limites"}, BadCase{"utc_year_10000", with("utc_ms", "253402300800000"), "hors limites"},
        BadCase{"time_hour_24", with("journal_time", "\"24:00:00\""), "heure"},
        BadCase{"time_short", with("journal_time", "\"1:00:00\""), "heure"},
        BadCase{"station_empty", with("station", "\"\""), "station"},
        BadCase{"station_slash", with("station", "\"a/b\""), "station"},
        BadCase{"station_wildcard", with("station", "\"a+\""), "station"},
        BadCase{"station_dotdot", with("station", "\"..\""), "station"},
        BadCase{"station_not_text", with("station", "7"), "\"station\""},
        BadCase{"session_blank", with("session", "\"a b\""), "session"},
        BadCase{"line_cr", with("line", "\"ab\\rcd\""), "CR"},
        BadCase{"line_beyond_latin1", with("line", "\"\\u0100\""), "U+00FF"},
        BadCase{"line_raw_invalid_utf8", with("line", "\"\xe9\""), "UTF-8"},
        BadCase{"line_overlong_utf8", with("line", "\"\xc1\xa9\""), "UTF-8"},
        BadCase{"line_lone_surrogate", with("line", "\"\\ud800\""), "\\u"},
        BadCase{"line_raw_control", with("line", "\"a\x01\""), "controle"},
        BadCase{"line_bad_escape", with("line", "\"\\x41\""), "echappement"},
        BadCase{"nested_value", "{\"extra\":[1]," + encode_net_line(sample()).substr(1), "imbrique"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StationName, TheCharactersOfATopicLevelAndAFileName) {
  for (const char* ok : {"a", "colline", "voiture-2", "V_3.b", "0"}) EXPECT_TRUE(valid_station_name(ok)) << ok;
  for (const char* bad : {"", ".", "..", ".x", "a/b", "a+", "#", "a b", "caf\xc3\xa9", "a\\b"})
    EXPECT_FALSE(valid_station_name(bad)) << bad;
  // The length bound is inclusive: 64 characters pass, 65 do not.
  EXPECT_TRUE(valid_station_name(std::string(64, 'x')));
  EXPECT_FALSE(valid_station_name(std::string(65, 'x')));
}

}  // namespace
}  // namespace vorn::network

namespace vorn::network {
namespace {

// A peer's object of thousands of keys: one key given twice, first or last,
// near or far apart, is found (the check does not stop at the first keys).
TEST(FlatObjectTest, AKeyGivenTwiceIsFoundAmongThousands) {
  // Builds {"k0":0,"k1":1,...} and gives the key at index twice_b the name of the one at twice_a.
  // With 12, 3, 4 the object holds "k3":3,"k3":4. An index of -1 matches no key, so nothing is
  // repeated.
  auto object = [](int keys, int twice_a, int twice_b) {
    std::string s = "{";
    for (int i = 0; i < keys; ++i) {
      if (i) s += ',';
      s += "\"k" + std::to_string(i == twice_b ? twice_a : i) + "\":" + std::to_string(i);
    }
    return s + "}";
  };
  FlatObject out;
  std::string why;
  // The same size without a repeat must parse, so the refusals below come from the repeated key
  // and not from the number of keys.
  EXPECT_TRUE(parse_flat_object(object(5900, -1, -1), out, why)) << why;
  EXPECT_EQ(out.members.size(), 5900u);
  for (const auto& [a, b] : {std::pair{0, 5899}, std::pair{5898, 5899}, std::pair{3, 4}, std::pair{0, 1}, std::pair{2, 9}}) {
    // Pairs with a small second index are tried in an object of 12 keys, the others in one of
    // 5900, so both sizes are covered.
    const int keys = b < 16 ? 12 : 5900;
    EXPECT_FALSE(parse_flat_object(object(keys, a, b), out, why)) << a << " " << b;
    // The quotes around the key keep "k3" from matching a reason that names "k30".
    EXPECT_NE(why.find("\"k" + std::to_string(a) + "\" en double"), std::string::npos) << why;
  }
}

}  // namespace
}  // namespace vorn::network
