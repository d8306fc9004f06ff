#include "decoders/telemetry.h"
#include "tests/support/case_print.h"
#include "tests/support/exact_eq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Fields = std::array<const char*, 8>;

// "{{", three filler characters, the eight fields with two filler characters
// between them, one more, then the status: 46 characters, offsets 0 to 45.
std::string frame(const Fields& fields, std::string_view status = "OK", std::string_view head = "abc",
                  std::string_view between = "xy", std::string_view before_status = "z") {
  std::string s = "{{";
  s += head;
  for (int i = 0; i < 8; ++i) {
    if (i > 0) s += between;
    s += fields[static_cast<std::size_t>(i)];
  }
  s += before_status;
  s += status;
  return s;
}

const Fields kZeros{"000", "000", "000", "000", "000", "000", "000", "000"};

struct FrameCase {
  const char* name;
  std::string line;
  int debut;
  std::array<const char*, 8> texts;  // measure texts 1 to 8
  const char* status;                // status label
};
void PrintTo(const FrameCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("line", c.line)("debut", c.debut)("texts", c.texts)("status", c.status);
}


class TelemetryTexts : public testing::TestWithParam<FrameCase> {};

TEST_P(TelemetryTexts, DecodesTheMeasuresAndTheStatus) {
  const auto& c = GetParam();
  auto f = vorn::decode_telemetry(c.line, c.debut);
  ASSERT_TRUE(f.has_value());
  const auto texts = vorn::measure_texts(*f);
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(texts[k], c.texts[k]) << "measure " << k + 1;
  EXPECT_EQ(vorn::telemetry_status_text(*f), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, TelemetryTexts,
    testing::Values(
        FrameCase{"all_zeros", frame(kZeros), 1,
                  {" 90.0", "-231.0", "-228.8", "  0.0", "-230.0", "  0.0", "  0.0", "0.0"}, "status = OK"},
        // A journal line: the time stamp stands in front of the frame.
        FrameCase{"after_time_stamp", "12:34:56 " + frame(kZeros, "ok"), 10,
                  {" 90.0", "-231.0", "-228.8", "  0.0", "-230.0", "  0.0", "  0.0", "0.0"}, "status = ok"},
        FrameCase{"all_FFF", frame({"FFF", "FFF", "FFF", "FFF", "FFF", "FFF", "FFF", "FFF"}), 1,
                  {"6488.7", "1468.7", "1470.9", "19995.9", "1469.7", "19995.9", "19995.9", "112776.8"},
                  "status = OK"},
        FrameCase{"r_is_1", frame({"001", "001", "001", "001", "001", "001", "001", "001"}), 1,
                  {" 91.6", "-230.6", "-228.4", "  4.9", "-229.6", "  4.9", "  4.9", "27.5"}, "status = OK"},
        FrameCase{"digits_and_letters", frame({"123", "ABC", "7FF", "800", "09F", "E00", "0D0", "C0B"}), 1,
                  {"544.7", "909.6", "620.8", "10000.4", "-164.0", "17500.7", "1015.7", "84906.2"},
                  "status = OK"},
        // 750 x 4.883 is exactly 3662.25 as a double: half away from zero.
        FrameCase{"exact_tie_rounds_up", frame({"000", "000", "000", "2EE", "000", "000", "000", "000"}), 1,
                  {" 90.0", "-231.0", "-228.8", "3662.3", "-230.0", "  0.0", "  0.0", "0.0"}, "status = OK"},
        // (1250 x 4.883) x 5.64 gives 34425.15000000000146 but
        // 1250 x (4.883 x 5.64) gives 34425.149999999994: the order matters.
        FrameCase{"factors_in_order", frame({"000", "000", "000", "000", "000", "000", "000", "4E2"}), 1,
                  {" 90.0", "-231.0", "-228.8", "  0.0", "-230.0", "  0.0", "  0.0", "34425.2"}, "status = OK"},
        // Bytes 128 to 255 everywhere outside the eight fields, the status
        // shown byte for byte.
        FrameCase{"high_bytes_outside_fields",
                  "\xE9\xFF" + frame(kZeros, "\xB0\xFF", "\x80\x81\xFF", "\xE9\xA0", "\xFE") + "\xFF\xE9", 3,
                  {" 90.0", "-231.0", "-228.8", "  0.0", "-230.0", "  0.0", "  0.0", "0.0"},
                  "status = \xB0\xFF"},
        FrameCase{"status_one_char", frame(kZeros, "O"), 1,
                  {" 90.0", "-231.0", "-228.8", "  0.0", "-230.0", "  0.0", "  0.0", "0.0"}, "status = O"},
        FrameCase{"status_none", frame(kZeros, ""), 1,
                  {" 90.0", "-231.0", "-228.8", "  0.0", "-230.0", "  0.0", "  0.0", "0.0"}, "status = "},
        FrameCase{"rest_of_line_ignored", frame(kZeros) + "{{!$GPGGA zz", 1,
                  {" 90.0", "-231.0", "-228.8", "  0.0", "-230.0", "  0.0", "  0.0", "0.0"}, "status = OK"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Telemetry, LabelTextsOfAFrame) {
  auto f = vorn::decode_telemetry(frame(kZeros), 1);
  ASSERT_TRUE(f);
  const auto texts = vorn::measure_texts(*f);
  const char* labels[] = {"1:  90.0", "2: -231.0", "3: -228.8", "4:   0.0",
                          "5: -230.0", "6:   0.0", "7:   0.0", "8: 0.0"};
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(vorn::measure_label_text(i, texts[static_cast<std::size_t>(i - 1)]), labels[i - 1]);
  EXPECT_EQ(vorn::measure_summary_text("Pression", texts[1]), "Pression: -231.0");
  EXPECT_EQ(vorn::measure_summary_text("", texts[0]), ":  90.0");  // no names file
  EXPECT_EQ(vorn::measure_summary_text("T\xB0 ext", texts[7]), "T\xB0 ext: 0.0");
  EXPECT_EQ(vorn::telemetry_count_text(1), "Nb trames TLM: 1");
  EXPECT_EQ(vorn::telemetry_count_text(12345), "Nb trames TLM: 12345");
}

TEST(Telemetry, RawValuesMostSignificantDigitFirst) {
  auto f = vorn::decode_telemetry(frame({"123", "ABC", "FFF", "000", "9A0", "0F1", "800", "00E"}), 1);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->raw, (std::array<int, 8>{0x123, 0xABC, 0xFFF, 0, 0x9A0, 0x0F1, 0x800, 0x00E}));
}

// Every byte at every one of the 24 digit positions: only '0'-'9' and 'A'-'F'
// are accepted, and each gives its digit value in its place.
TEST(Telemetry, EveryDigitPositionTakesUpperCaseHexOnly) {
  const std::string base = frame(kZeros);
  for (int i = 1; i <= 8; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int b = 0; b < 256; ++b) {
        std::string line = base;
        line[static_cast<std::size_t>(5 * i + j)] = static_cast<char>(b);
        auto f = vorn::decode_telemetry(line, 1);
        bool hex = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F');
        ASSERT_EQ(f.has_value(), hex) << "measure " << i << " digit " << j << " byte " << b;
        if (!hex) continue;
        int digit = b <= '9' ? b - '0' : b - 'A' + 10;
        for (int k = 1; k <= 8; ++k) {
          int want = k == i ? digit << (4 * (2 - j)) : 0;
          ASSERT_EQ(f->raw[static_cast<std::size_t>(k - 1)], want) << "measure " << i << " digit " << j;
        }
      }
    }
  }
}

// The three digits of a measure are read together: every value 0 to 4095 in
// every measure, and pairs of neighbouring bytes at the edges of the digit
// ranges (and with the high bit set), against a digit-by-digit reading.
TEST(Telemetry, DigitsReadTogetherAsOneByOne) {
  const std::string base = frame(kZeros);
  auto hex = [](int b) { return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F'); };
  auto value = [](int b) { return b <= '9' ? b - '0' : b - 'A' + 10; };
  for (int i = 1; i <= 8; ++i) {
    const auto at = static_cast<std::size_t>(5 * i);
    for (int r = 0; r < 4096; ++r) {
      std::string line = base;
      char digits[4];
      std::snprintf(digits, sizeof digits, "%03X", r);
      line.replace(at, 3, digits);
      auto f = vorn::decode_telemetry(line, 1);
      ASSERT_TRUE(f) << "measure " << i << " value " << r;
      ASSERT_EQ(f->raw[static_cast<std::size_t>(i - 1)], r) << "measure " << i;
    }
    const int edges[] = {0x00, 0x2F, 0x30, 0x39, 0x3A, 0x40, 0x41, 0x46, 0x47, 0x61, 0x7F, 0x80, 0xB0, 0xB9, 0xC1, 0xFF};
    for (int j = 0; j < 2; ++j)
      for (int a : edges)
        for (int b : edges) {
          std::string line = base;
          line[at + static_cast<std::size_t>(j)] = static_cast<char>(a);
          line[at + static_cast<std::size_t>(j) + 1] = static_cast<char>(b);
          auto f = vorn::decode_telemetry(line, 1);
          ASSERT_EQ(f.has_value(), hex(a) && hex(b)) << "measure " << i << " bytes " << a << " " << b;
          if (f) {
            ASSERT_EQ(f->raw[static_cast<std::size_t>(i - 1)], (value(a) << (8 - 4 * j)) | (value(b) << (4 - 4 * j)))
                << "measure " << i << " bytes " << a << " " << b;
          }
        }
  }
}

// Every raw value of every measure: the physical value is measure_value's,
// bit for bit (the decoder works two measures at a time), and decoding into a
// frame that held another frame, or garbage, gives the frame decoded afresh,
// for a whole frame, a frame without its status and a frame that is not one.
TEST(Telemetry, ValuesAndFrameDecodedInPlaceAsMeasureValueGivesThem) {
  auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (int r = 0; r < 4096; ++r) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03X", r);
    const char* d = digits;
    const std::string line = frame({d, d, d, d, d, d, d, d});
    auto f = vorn::decode_telemetry(line, 1);
    ASSERT_TRUE(f) << r;
    for (int i = 1; i <= 8; ++i)
      ASSERT_TRUE(same(f->value[static_cast<std::size_t>(i - 1)], vorn::measure_value(i, r)))
          << "measure " << i << " raw " << r;
  }
  const std::string full = frame({"001", "FFF", "A0B", "123", "000", "C3D", "7E7", "800"}, "K!");
  vorn::TelemetryFrame garbage;
  garbage.raw.fill(-7);
  garbage.value.fill(-1e300);
  garbage.status_chars = {'x', 'y'};
  garbage.status_length = 2;
  for (const std::string& line : {full, full.substr(0, 45), full.substr(0, 44), full.substr(0, 43),
                                  full.substr(0, 42), std::string("{{") + full}) {
    const auto fresh = vorn::decode_telemetry(line, 1);
    vorn::TelemetryFrame into = garbage;
    ASSERT_EQ(vorn::decode_telemetry(line, 1, into), fresh.has_value()) << line;
    if (!fresh) continue;
    EXPECT_EQ(into.raw, fresh->raw) << line;
    for (std::size_t k = 0; k < 8; ++k) EXPECT_TRUE(same(into.value[k], fresh->value[k])) << line;
    EXPECT_EQ(into.status(), fresh->status()) << line;
    EXPECT_EQ(into.status_chars, fresh->status_chars) << line;
  }
}

// The characters around the fields are not examined: any byte there leaves
// the frame and its values as they were.
TEST(Telemetry, PositionsOutsideTheFieldsTakeAnyByte) {
  const std::string base = frame({"001", "002", "003", "004", "005", "006", "007", "008"});
  const auto expected = vorn::decode_telemetry(base, 1);
  ASSERT_TRUE(expected);
  for (int off = 2; off <= 43; ++off) {
    if (off >= 5 && off % 5 <= 2) continue;  // a digit position
    for (int b = 0; b < 256; ++b) {
      std::string line = base;
      line[static_cast<std::size_t>(off)] = static_cast<char>(b);
      auto f = vorn::decode_telemetry(line, 1);
      ASSERT_TRUE(f) << "offset " << off << " byte " << b;
      ASSERT_EQ(f->raw, expected->raw) << "offset " << off << " byte " << b;
      ASSERT_EQ(f->status(), "OK");
    }
  }
}

TEST(Telemetry, LowerCaseHexDropsTheWholeFrame) {
  for (int i = 0; i < 8; ++i) {
    Fields fields = kZeros;
    fields[static_cast<std::size_t>(i)] = "0a0";
    EXPECT_FALSE(vorn::decode_telemetry(frame(fields), 1)) << "measure " << i + 1;
  }
}

// Cutting the line at every length: the frame decodes exactly when the line
// reaches offset 42, the last digit of measure 8, and the status holds the
// characters at offsets 44 and 45 that the line still reaches.
TEST(Telemetry, EveryPrefixOfAFrame) {
  const std::string full = "T " + frame(kZeros, "OK");  // "{{" at position 3
  const int debut = 3;
  for (std::size_t n = 0; n <= full.size(); ++n) {
    auto f = vorn::decode_telemetry(std::string_view(full).substr(0, n), debut);
    const std::ptrdiff_t last_digit = debut + 42;  // 1-based position
    ASSERT_EQ(f.has_value(), static_cast<std::ptrdiff_t>(n) >= last_digit) << "length " << n;
    if (!f) continue;
    auto status_chars = std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(n) - (debut + 43), 0, 2);
    EXPECT_EQ(f->status(), std::string_view("OK").substr(0, static_cast<std::size_t>(status_chars)))
        << "length " << n;
  }
}

TEST(Telemetry, StartOutsideTheLine) {
  const std::string line = frame(kZeros);
  EXPECT_FALSE(vorn::decode_telemetry(line, 0));
  EXPECT_FALSE(vorn::decode_telemetry(line, -5));
  EXPECT_FALSE(vorn::decode_telemetry(line, 2));  // one late: the fields shift onto filler
  EXPECT_FALSE(vorn::decode_telemetry(line, static_cast<int>(line.size())));
  EXPECT_FALSE(vorn::decode_telemetry(line, 2147483647));
  EXPECT_FALSE(vorn::decode_telemetry("", 1));
}

TEST(Telemetry, ChartsNineToSixteenGetNoValue) {
  auto f = vorn::decode_telemetry(frame({"001", "002", "003", "004", "005", "006", "007", "008"}), 1);
  ASSERT_TRUE(f);
  for (int s = 1; s <= 8; ++s) {
    auto y = vorn::series_value(*f, s);
    ASSERT_TRUE(y) << "series " << s;
    EXPECT_EXACT_EQ(*y, vorn::measure_value(s, s)) << "series " << s;
  }
  for (int s = 9; s <= 16; ++s) EXPECT_FALSE(vorn::series_value(*f, s)) << "series " << s;
}

}  // namespace
