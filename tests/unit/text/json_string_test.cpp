// The one writer of JSON strings: the station's Latin-1 bytes as a JSON
// string in UTF-8, the cases every JSON of the station meets (lines from the
// radio, event details, names).
#include <gtest/gtest.h>

#include <string>

#include "text/json_string.h"

namespace {

struct Case {
  const char* name;
  std::string latin1;
  std::string json;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class JsonString : public ::testing::TestWithParam<Case> {};

TEST_P(JsonString, IsTheTextAsOneJsonString) {
  EXPECT_EQ(vcl::json_string(GetParam().latin1), GetParam().json);
  std::string appended = "x";
  vcl::append_json_string(appended, GetParam().latin1);
  EXPECT_EQ(appended, "x" + GetParam().json) << "appended after what is there";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonString,
    ::testing::Values(
        Case{"empty", "", "\"\""},
        Case{"plain_ascii", "$GPGGA,101500.00,4851.2345,N", "\"$GPGGA,101500.00,4851.2345,N\""},
        Case{"quote_backslash_control_latin1", "A\"\\\x01\xE9", "\"A\\\"\\\\\\u0001\xC3\xA9\""},
        Case{"detail_with_quotes_tab_accent", "\"a\\b\"\t\xE9", "\"\\\"a\\\\b\\\"\\u0009\xC3\xA9\""},
        Case{"detail_with_quoted_words", "a \"quoted\" \\ text\t\x01", "\"a \\\"quoted\\\" \\\\ text\\u0009\\u0001\""},
        // Never the short forms: \u0008 \u0009 \u000a \u000c \u000d.
        Case{"controls_with_short_forms_elsewhere", std::string("\b\t\n\f\r", 5),
             "\"\\u0008\\u0009\\u000a\\u000c\\u000d\""},
        Case{"nul_and_last_control", std::string("\0\x1f", 2), "\"\\u0000\\u001f\""},
        Case{"del_as_it_is", "\x7f", "\"\x7f\""},
        Case{"latin1_ends", "\x80\xA0\xFF", "\"\xC2\x80\xC2\xA0\xC3\xBF\""},
        // A text that happens to be valid UTF-8 is still Latin-1 bytes.
        Case{"utf8_looking_bytes", "\xC3\xA9", "\"\xC3\x83\xC2\xA9\""},
        Case{"slash_as_it_is", "a/b", "\"a/b\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonString, CharactersWrittenInPiecesAreTheWholeString) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  all += all;
  for (std::size_t piece : {1u, 2u, 7u, 255u, 512u}) {
    std::string pieces = "\"";
    for (std::size_t from = 0; from < all.size(); from += piece)
      vcl::append_json_chars(pieces, std::string_view(all).substr(from, piece));
    pieces += '"';
    EXPECT_EQ(pieces, vcl::json_string(all)) << "pieces of " << piece;
  }
}

}  // namespace
