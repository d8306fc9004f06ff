/*
 * Checks the number writers and roundings in two ways. Short tables with the expected text written
 * out fix the rules of fixed_text, general_text and significant_fixed_text. Then fixed_text serves
 * as the reference for round_to_integer, and std::to_chars for the two writers that round to the
 * nearest decimal, one appending to a string and the other writing through a pointer. These
 * comparisons run over hand-picked edge values and pseudo-random ones from fixed seeds, and stop
 * at the first value that differs.
 */
#include "text/number_text.h"
#include "tests/support/case_print.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

struct FixedCase {
  const char* name;
  double value;
  int decimals;
  // The least length of the whole text, point and decimals included: 90.0 at width 5 gets one
  // blank on the left, while 19995.9 at the same width is not cut.
  int width;
  const char* expected;
};
void PrintTo(const FixedCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("value", c.value)("decimals", c.decimals)("width", c.width)(
      "expected", c.expected);
}


class FixedText : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedText, RoundsTheExactValueHalfAwayFromZero) {
  const auto& c = GetParam();
  EXPECT_EQ(vcl::fixed_text(c.value, c.decimals, c.width), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FixedText,
    testing::Values(
        // Exact ties in binary: printf would round these to even.
        FixedCase{"tie_up", 0.25, 1, 0, "0.3"}, FixedCase{"tie_down_neg", -0.25, 1, 0, "-0.3"},
        FixedCase{"tie_0_5", 0.5, 0, 0, "1"}, FixedCase{"tie_2_5", 2.5, 0, 0, "3"},
        FixedCase{"tie_neg_2_5", -2.5, 0, 0, "-3"}, FixedCase{"tie_0_125", 0.125, 2, 0, "0.13"},
        FixedCase{"tie_0_375", 0.375, 2, 0, "0.38"}, FixedCase{"tie_1_0625", 1.0625, 3, 0, "1.063"},
        // 0.15 is stored a little below 0.15: the exact value rounds down.
        FixedCase{"below_tie", 0.15, 1, 0, "0.1"}, FixedCase{"above_tie", 0.35, 1, 0, "0.3"},
        FixedCase{"width_fill", 90.0, 1, 5, " 90.0"}, FixedCase{"zero_fill", 0.0, 1, 5, "  0.0"},
        FixedCase{"longer_than_width", 19995.885, 1, 5, "19995.9"},
        FixedCase{"negative", -231.0, 1, 5, "-231.0"}, FixedCase{"small_negative_is_zero", -0.04, 1, 0, "0.0"},
        FixedCase{"measure1_r1", 1 * 4.883 * 0.32 + 90, 1, 5, " 91.6"},
        FixedCase{"no_decimals", 373.902, 0, 5, "  374"}, FixedCase{"seconds", 14.07, 2, 2, "14.07"},
        FixedCase{"seconds_zero", 0.0, 2, 2, "0.00"}, FixedCase{"big", 1e20, 1, 0, "100000000000000000000.0"},
        FixedCase{"tiny", 1e-300, 2, 0, "0.00"}));

TEST(FixedText, HalfToEvenOnlyWhenAsked) {
  // 0.25 and 0.75 are both exact ties: the first stays on the even 2, the second moves from 7 to
  // the even 8, so rounding ties in one fixed direction would fail one of them.
  EXPECT_EQ(vcl::fixed_text(0.25, 1, 0, '.', vcl::Rounding::HalfToEven), "0.2");
  EXPECT_EQ(vcl::fixed_text(0.75, 1, 0, '.', vcl::Rounding::HalfToEven), "0.8");
  EXPECT_EQ(vcl::fixed_text(2.5, 0, 0, '.', vcl::Rounding::HalfToEven), "2");
  EXPECT_EQ(vcl::fixed_text(1.5, 1, 0, ','), "1,5");
}

TEST(FixedText, NonFiniteValuesGetAText) {
  EXPECT_EQ(vcl::fixed_text(std::nan(""), 1), "NAN");
  EXPECT_EQ(vcl::fixed_text(-INFINITY, 1), "-INF");
}

TEST(RoundToInteger, TiesAndSaturation) {
  EXPECT_EQ(vcl::round_to_integer(2.5), 3);
  EXPECT_EQ(vcl::round_to_integer(-2.5), -3);
  EXPECT_EQ(vcl::round_to_integer(2.5, vcl::Rounding::HalfToEven), 2);
  // 1e30 is past the range of a 64-bit integer, where a plain cast would be undefined; the result
  // stops at the maximum instead.
  EXPECT_EQ(vcl::round_to_integer(1e30), INT64_MAX);
  EXPECT_DOUBLE_EQ(vcl::round_to_decimals(578815.25, 1, vcl::Rounding::HalfToEven), 578815.2);
}

struct GeneralCase {
  double value;
  int precision;
  const char* expected;
};
void PrintTo(const GeneralCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.expected)("value", c.value)("precision", c.precision);
}


class GeneralText : public testing::TestWithParam<GeneralCase> {};

TEST_P(GeneralText, WritesTheShortestTextOfTheRoundedValue) {
  const auto& c = GetParam();
  EXPECT_EQ(vcl::general_text(c.value, c.precision, ','), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GeneralText,
                         testing::Values(GeneralCase{0, 15, "0"}, GeneralCase{100, 15, "100"},
                                         GeneralCase{2.5, 15, "2,5"}, GeneralCase{-0.1, 15, "-0,1"},
                                         GeneralCase{48.8539083333333, 15, "48,8539083333333"},
                                         GeneralCase{0.1 + 0.2, 15, "0,3"}, GeneralCase{1.5e-6, 15, "1,5E-6"},
                                         GeneralCase{1e20, 15, "1E20"}, GeneralCase{0.00001, 15, "0,00001"},
                                         GeneralCase{0.125, 2, "0,13"}, GeneralCase{9.96, 2, "10"},
                                         GeneralCase{123456, 3, "1,23E5"}));

TEST(SignificantFixedText, RoundsToSignificantDigitsThenWritesEveryDecimal) {
  EXPECT_EQ(vcl::significant_fixed_text(48.8539083, 3, 8), "48.90000000");
  EXPECT_EQ(vcl::significant_fixed_text(2.3594633, 4, 8), "2.35900000");
  EXPECT_EQ(vcl::significant_fixed_text(-33.9, 3, 8), "-33.90000000");
  EXPECT_EQ(vcl::significant_fixed_text(18.4, 4, 8, ','), "18,40000000");
  // Two roundings follow each other: 0.000123456 becomes 0.00012346 at five digits, then 0.000123
  // at six decimals. In the next line five digits reach only to the tens, so the whole part itself
  // changes to 123460.
  EXPECT_EQ(vcl::significant_fixed_text(0.000123456, 5, 6), "0.000123");
  EXPECT_EQ(vcl::significant_fixed_text(123456.7, 5, 6), "123460.000000");
  EXPECT_EQ(vcl::significant_fixed_text(0, 5, 6), "0.000000");
}

}  // namespace

// The whole-number rounding against the exact rounding of fixed_text with no
// decimals, on both sides of the halves, around the end of the exact
// fractions (2^52) and for any bit pattern.
TEST(RoundToInteger, AgreesWithTheExactTextOnEveryKindOfValue) {
  // 0.49999999999999994 is the last double under 0.5: adding 0.5 and taking the floor would give 1
  // instead of 0, because the sum itself rounds up. 4503599627370495.5 is 2^52 - 0.5, the largest
  // double with a fraction.
  std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994,
                                -0.49999999999999994, 4503599627370495.5, -4503599627370495.5, 4503599627370496.0,
                                4503599627370497.0, 9007199254740993.0, 1e18, -1e18, 123456.5, 123457.5};
  std::uint64_t s = 0x9E3779B97F4A7C15ULL;
  for (int i = 0; i < 20000; ++i) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    const double mantissa = static_cast<double>(s >> 11) / 9007199254740992.0;  // [0, 1)
    const double v = mantissa * std::ldexp(1.0, static_cast<int>(s % 64));
    values.push_back((s & 1) ? v : -v);
    // For v = 12.3 these two lines add the double just under 12.5, then 12.5 itself. The first
    // must give 12; the second gives 13, or 12 when ties go to even.
    values.push_back(std::nextafter(std::floor(v) + 0.5, v));
    values.push_back(std::floor(v) + 0.5);
  }
  for (double v : values)
    for (vcl::Rounding r : {vcl::Rounding::HalfAwayFromZero, vcl::Rounding::HalfToEven}) {
      // std::stoll throws past the 64-bit range, near 9.22e18, where round_to_integer saturates,
      // so values close to that end are left out.
      if (std::fabs(v) >= 9.2e18) continue;
      const std::string text = vcl::fixed_text(v, 0, 0, '.', r);
      const long long want = std::stoll(text);
      ASSERT_EQ(vcl::round_to_integer(v, r), want)
          << vorn::testing::all_digits(v) << (r == vcl::Rounding::HalfToEven ? " to even" : "");
    }
}

namespace {

std::string to_chars_fixed(double v, int decimals) {
  // Room for the largest double, 309 digits before the point, with a sign, a point and the 40
  // decimals asked for below: 351 characters.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

std::string nearest(double v, int decimals) {
  // The writer must append: if it replaced or overwrote these five characters, the rest would not
  // match the reference.
  std::string s = "kept ";
  vcl::append_fixed_nearest(s, v, decimals);
  return s.substr(5);
}

}  // namespace

// The fixed writer of the tracks against std::to_chars over millions of
// values: every magnitude with every number of decimals, exact halves of the
// last decimal (ties to even, on both sides of zero), negative zero and
// negatives that round to zero, the edge of the integer path, subnormals,
// large values and what is not a number.
TEST(AppendFixedNearest, SameTextAsToCharsFixed) {
  std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.5, 2.5, -2.5, 0.125, 0.375, -0.125, 1e-9, -1e-9, 4e-10,
                                -4e-10, 5e-10, 0.045, 1.005, 2.675, 9999999999.999998, 1e10, -1e10,
                                std::nextafter(1e10, 0.0), 1e15, 1e300, -1e300,
                                std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  std::uint64_t s = 0x9E3779B97F4A7C15ULL;
  auto next = [&s] {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return s;
  };
  for (int i = 0; i < 160000; ++i) {
    // Any bit pattern; a coordinate or an altitude; a dyadic fraction, whose
    // decimals end in a 5 where a tie is; a decimal half of one more decimal.
    values.push_back(std::bit_cast<double>(next()));
    const double unit = static_cast<double>(next() >> 11) / 9007199254740992.0;  // [0, 1)
    values.push_back((unit - 0.5) * 360.0);
    values.push_back(unit * 40000.0 - 500.0);
    values.push_back(static_cast<double>(static_cast<std::int64_t>(next() % 2000001) - 1000000) /
                     static_cast<double>(std::uint64_t{1} << (next() % 40)));
    // 13.5 / 100 = 0.135 has no exact double, so at two decimals the result depends on which side
    // of the half the stored value lies.
    values.push_back((static_cast<double>(next() % 100000000) + 0.5) / std::pow(10.0, static_cast<int>(next() % 10)));
  }
  std::size_t compared = 0;
  for (double v : values)
    for (int d = 0; d <= 9; ++d) {
      ASSERT_EQ(nearest(v, d), to_chars_fixed(v, d)) << vorn::testing::all_digits(v) << " with " << d << " decimals";
      ++compared;
    }
  // 160000 rounds of five values at ten numbers of decimals make exactly 8000000, so the bound is
  // passed only if the fixed list is compared as well.
  EXPECT_GT(compared, 8000000u);
  for (double v : {std::numeric_limits<double>::max(), -1e300, 1.5, std::numeric_limits<double>::denorm_min()})
    EXPECT_EQ(nearest(v, 40), to_chars_fixed(v, 40)) << "more decimals than the integer path takes";
}

// The pointer writer of the tracks gives the same texts, and keeps within the
// room it asks for: the digits of the whole part at every width (1 to 10
// digits, where the digit writer changes words), decimals with leading zeros,
// ties, negatives and -0, and the values of the std::to_chars fallback.
TEST(WriteFixedNearest, SameTextAsToCharsWithinItsRoom) {
  std::vector<double> values = {0.0, -0.0, -1e-12, 0.5, -0.5, 2.5, 1.000000001, -1.0000000005, 0.0000000015,
                                9.5, 99.5, 999.995, 9999.125, 99999.5, 999999.5, 9999999.5, 99999999.5,
                                100000000.0, 123456789.125, 999999999.5, 1234567890.0625, 9999999999.999998,
                                1e10, -1e10, 1e19, 1e300, -std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  std::uint64_t s = 0x2545F4914F6CDD1DULL;
  auto next = [&s] {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  };
  for (int i = 0; i < 50000; ++i) {
    const double unit = static_cast<double>(next() >> 11) / 9007199254740992.0;  // [0, 1)
    values.push_back((unit - 0.5) * std::pow(10.0, static_cast<int>(next() % 12)));  // every width of the whole part
    values.push_back(static_cast<double>(static_cast<std::int64_t>(next() % 20001) - 10000) /
                     static_cast<double>(std::uint64_t{1} << (next() % 30)));  // exact ties
    values.push_back(std::bit_cast<double>(next()));
  }
  constexpr char kUntouched = '\x7F';
  std::vector<char> buf;
  for (double v : values)
    for (int d : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12}) {
      // The room depends on the decimals alone, so it must hold the longest value too, such as the
      // largest negative double with its 309 digits.
      const std::size_t room = vcl::fixed_nearest_room(d);
      // Filled afresh for each text, so a changed mark belongs to this value and not to an earlier
      // one.
      buf.assign(room + 16, kUntouched);
      char* end = vcl::write_fixed_nearest(buf.data(), v, d);
      // The text is taken up to the returned pointer, with no closing zero counted on. A count of
      // -1 must write the same as 0 decimals.
      ASSERT_EQ(std::string(buf.data(), static_cast<std::size_t>(end - buf.data())), to_chars_fixed(v, d < 0 ? 0 : d))
          << vorn::testing::all_digits(v) << " with " << d << " decimals";
      // Only the 16 characters past the room must stay as they were; those between the end of the
      // text and the room may be written over.
      for (std::size_t i = room; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], kUntouched) << "written past its room: " << vorn::testing::all_digits(v) << ", " << d;
    }
}

