// The message of a shared line as the publishing side uses it: every byte but
// CR comes back, and anything that is not such a message is refused with a
// reason.
#include <gtest/gtest.h>

#include "network/net_line.h"

namespace vorn::network {
namespace {

// Builds a message that decodes without error, so a test varies only `bytes`, and a refusal
// further down comes from the one edit made to the encoded text.
NetLine sample(std::string bytes) {
  NetLine l;
  l.station = "colline";
  l.session = "0123456789abcdef";
  l.sequence = 42;
  l.utc_ms = 1767225600123;
  l.journal_time = "12:34:56";
  l.bytes = std::move(bytes);
  return l;
}

TEST(NetLineCodec, EveryByteButCarriageReturnComesBack) {
  std::string all;
  // The counter is an int: an 8-bit char never reaches 256, so the loop would not end.
  for (int c = 0; c < 256; ++c)
    if (c != '\r') all.push_back(static_cast<char>(c));
  // Covers the empty line, the 255 allowed values, quotes and backslashes that JSON must escape,
  // and high bytes that are not UTF-8 by themselves.
  for (const std::string& bytes : {std::string(), all, std::string("\"\\/\"\\"), std::string("$GPGGA,\xe9\xff\x80")}) {
    const NetLine in = sample(bytes);
    const std::string payload = encode_net_line(in);
    // `all` contains a raw LF, so this holds only if the encoder escapes it.
    EXPECT_EQ(payload.find('\n'), std::string::npos) << "one line of text";
    std::string why;
    const auto out = decode_net_line(payload, 1 << 20, why);
    ASSERT_TRUE(out) << why << " in " << payload;
    EXPECT_EQ(out->bytes, in.bytes);
    EXPECT_EQ(out->station, in.station);
    EXPECT_EQ(out->session, in.session);
    EXPECT_EQ(out->sequence, in.sequence);
    EXPECT_EQ(out->utc_ms, in.utc_ms);
    EXPECT_EQ(out->journal_time, in.journal_time);
  }
}

TEST(NetLineCodec, OtherWritingsOfTheSameObjectAreRead) {
  std::string why;
  const auto l = decode_net_line(
      " { \"line\" : \"a\\u00e9\\n\\t\" , \"extra\":\"x\", \"n\": 7, \"utc_ms\":5,\"sequence\":1,"
      "\"journal_time\":\"00:00:00\",\"session\":\"s\",\"station\":\"b\" } ",
      4096, why);
  ASSERT_TRUE(l) << why;
  EXPECT_EQ(l->bytes, "a\xe9\n\t");
  EXPECT_EQ(l->sequence, 1u);
}

TEST(NetLineCodec, WhatIsNotALineMessageIsRefused) {
  const std::string good = encode_net_line(sample("x"));
  // Edits the first match in a copy of `good`. `from` must occur there, since replace() throws at
  // npos. Rows that drop a field also drop one comma, so the missing key is the only defect.
  auto with = [&](std::string_view from, std::string_view to) {
    std::string s = good;
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
  };
  const struct {
    const char* what;
    std::string payload;
  } cases[] = {
      {"empty", ""},
      {"not an object", "[1,2]"},
      {"cut short", good.substr(0, good.size() - 3)},
      {"text after it", good + "x"},
      {"two objects", good + good},
      {"station missing", with("\"station\":\"colline\",", "")},
      {"station empty", with("\"colline\"", "\"\"")},
      {"session missing", with("\"session\":\"0123456789abcdef\",", "")},
      {"sequence zero", with("\"sequence\":42", "\"sequence\":0")},
      {"sequence negative", with("\"sequence\":42", "\"sequence\":-3")},
      {"sequence a text", with("\"sequence\":42", "\"sequence\":\"42\"")},
      {"sequence a fraction", with("\"sequence\":42", "\"sequence\":4.2")},
      {"sequence too large", with("\"sequence\":42", "\"sequence\":99999999999999999999999")},
      {"utc negative", with("\"utc_ms\":1767225600123", "\"utc_ms\":-1")},
      {"journal time of another shape", with("\"12:34:56\"", "\"12:34\"")},
      {"line missing", with(",\"line\":\"x\"", "")},
      {"line with a CR", with("\"line\":\"x\"", "\"line\":\"x\\r\"")},
      {"a character past code 255", with("\"line\":\"x\"", "\"line\":\"\\u0100\"")},
      {"UTF-8 past code 255", with("\"line\":\"x\"", "\"line\":\"\xe2\x82\xac\"")},
      {"not UTF-8", with("\"line\":\"x\"", "\"line\":\"\xe9\"")},
      {"a raw control character", with("\"line\":\"x\"", "\"line\":\"\x01\"")},
      {"a bad escape", with("\"line\":\"x\"", "\"line\":\"\\q\"")},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that a reason left by one row cannot satisfy the check for the
    // next.
    std::string why;
    EXPECT_FALSE(decode_net_line(c.payload, 4096, why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST(NetLineCodec, APayloadPastTheBoundIsNotRead) {
  const std::string payload = encode_net_line(sample(std::string(500, 'a')));
  std::string why;
  // The bound is inclusive and counts the encoded payload, not the 500 bytes of the line: exactly
  // payload.size() passes, one less is refused.
  EXPECT_TRUE(decode_net_line(payload, payload.size(), why));
  EXPECT_FALSE(decode_net_line(payload, payload.size() - 1, why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace vorn::network
