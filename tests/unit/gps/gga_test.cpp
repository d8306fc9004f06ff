/*
 * Checks the reading of one GPGGA sentence, from the test of its fixed character positions to
 * field views, label texts and numbers. gga_layout_matches decides whether a line can be read from
 * a given start; gga_fields then returns views into that line, which the value functions and
 * gps::texts turn into numbers and captions. gga_decode does this work in a single call, and the
 * last tests hold it to the results of the separate functions, down to the bits of each double.
 * Many cases alter one part of a known good example, so that a failure points at one offset or
 * field.
 */
#include "gps/gga.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <utility>
#include <set>
#include <string>

#include "text/ansi.h"
#include "tests/support/case_print.h"
#include "tests/support/exact_eq.h"

namespace {

using gps::GgaFields;

// Offsets used below count from the '$': time at 7, latitude at 17, its letter at 27, longitude at
// 29, its letter at 40, quality at 42, satellites at 44 and HDOP from 47 on.
const std::string kExample = "$GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,47.3,M,,*6D";

// The fields are views into the line: the line must outlive them (string
// literals and kExample do).
GgaFields fields_of(std::string_view line, int debut = 0) {
  auto f = gps::gga_fields(line, debut);
  // A line that does not fit is reported here, and the caller goes on with empty fields instead of
  // reading an empty optional.
  EXPECT_TRUE(f.has_value()) << line;
  return f.value_or(GgaFields{});
}

// The example with `count` characters from `offset` (0-based, from the '$')
// replaced by `text`.
std::string example_with(std::size_t offset, std::size_t count, const std::string& text) {
  // Works on a copy, so kExample stays intact for the other tests. A text whose length differs
  // from count would shift everything after it.
  std::string s = kExample;
  s.replace(offset, count, text);
  return s;
}

// --- Layout check -----------------------------------------------------------

TEST(GgaLayout, ExampleMatchesWhereverTheSentenceStarts) {
  EXPECT_TRUE(gps::gga_layout_matches(kExample, 0));
  // A journal line: time stamp of eight characters and a blank before the '$'.
  EXPECT_TRUE(gps::gga_layout_matches("10:15:31 " + kExample, 9));
  // The start position matters: one place off does not fit.
  EXPECT_FALSE(gps::gga_layout_matches("10:15:31 " + kExample, 8));
  // From position 10 every character is read one place too early in the pattern: the first digit
  // of the time falls where nothing is tested, and a '.' lands where a digit must be.
  EXPECT_FALSE(gps::gga_layout_matches("10:15:31 " + kExample, 10));
}

TEST(GgaLayout, ALineCutAnywhereBeforeTheCommaAfterTheSatellitesFails) {
  // Offset 46 is the last position tested: a line that stops before it does
  // not fit, one that reaches it does (HDOP and altitude then are empty).
  for (std::size_t length = 0; length <= kExample.size(); ++length) {
    std::string cut = kExample.substr(0, length);
    // With 46 characters the comma at offset 46 is still absent; with 47 it is the last character.
    // In the journal line the same limit holds, counted from the '$' and not from the start of the
    // line.
    EXPECT_EQ(gps::gga_layout_matches(cut, 0), length >= 47) << "length " << length;
    std::string journal = "10:15:31 " + cut;
    EXPECT_EQ(gps::gga_layout_matches(journal, 9), length >= 47) << "journal length " << length;
  }
}

TEST(GgaLayout, EveryTestedPositionIsTestedAndNoOther) {
  // The positions that must hold a comma, a digit or a hemisphere letter.
  const std::set<std::size_t> tested = {7,  8,  9,  10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 22, 23, 24, 25,
                                        26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 43, 44,
                                        45, 46};
  for (std::size_t offset = 0; offset <= 50; ++offset) {
    // '#' is none of comma, digit or letter, and no separator either.
    std::string s = example_with(offset, 1, "#");
    // Offsets outside the set must accept the '#': the marker and its comma (0 to 6), the
    // separators inside the numbers (13, 21, 34), the quality (42) and what follows offset 46.
    // This catches a check that is too strict as well as one that is too loose.
    EXPECT_EQ(gps::gga_layout_matches(s, 0), tested.count(offset) == 0) << "offset " << offset;
  }
}

struct LayoutCase {
  const char* name;
  std::string line;
  bool matches;
};
// GoogleTest finds this overload through the type's namespace and uses it to show the parameter
// when a case fails; without it the struct would be printed as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("line", c.line)("matches", c.matches);
}


class GgaLayoutCases : public testing::TestWithParam<LayoutCase> {};

TEST_P(GgaLayoutCases, Check) {
  EXPECT_EQ(gps::gga_layout_matches(GetParam().line, 0), GetParam().matches) << GetParam().line;
}

// A wrong width fails because it moves a later character onto a tested offset. With three decimals
// in the time, offset 16 holds a '0' where a comma must be; with one satellite digit, offset 45
// holds the comma instead of a digit. The other_separators line is exactly 47 characters long, so
// it also shows that nothing after the satellites' comma is needed.
INSTANTIATE_TEST_SUITE_P(
    Cases, GgaLayoutCases,
    testing::Values(
        // A receiver without a fix writes empty fields.
        LayoutCase{"no_fix_empty_fields", "$GPGGA,,,,,,0,00,,,M,,M,,*66", false},
        LayoutCase{"no_fix_time_only", "$GPGGA,101530.25,,,,,0,00,,,M,,M,,*66", false},
        // Other decimal widths.
        LayoutCase{"time_three_decimals", "$GPGGA,101530.250,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,,", false},
        LayoutCase{"time_one_decimal", "$GPGGA,101530.2,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,,", false},
        LayoutCase{"time_no_decimals", "$GPGGA,101530,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,,", false},
        LayoutCase{"lat_three_decimals", "$GPGGA,101530.25,4851.234,N,00221.5678,E,1,07,1.2,135.6,M,,", false},
        LayoutCase{"lat_five_decimals", "$GPGGA,101530.25,4851.23450,N,00221.5678,E,1,07,1.2,135.6,M,,", false},
        LayoutCase{"lon_two_degree_digits", "$GPGGA,101530.25,4851.2345,N,0221.5678,E,1,07,1.2,135.6,M,,", false},
        LayoutCase{"lon_five_decimals", "$GPGGA,101530.25,4851.2345,N,00221.56780,E,1,07,1.2,135.6,M,,", false},
        LayoutCase{"one_satellite_digit", "$GPGGA,101530.25,4851.2345,N,00221.5678,E,1,7,1.2,135.6,M,,", false},
        // Hemisphere letters are exact and upper case.
        LayoutCase{"south_west", "$GPGGA,101530.25,4851.2345,S,00221.5678,W,1,07,1.2,135.6,M,,", true},
        LayoutCase{"lower_case_n", "$GPGGA,101530.25,4851.2345,n,00221.5678,E,1,07,1.2,135.6,M,,", false},
        LayoutCase{"lower_case_w", "$GPGGA,101530.25,4851.2345,N,00221.5678,w,1,07,1.2,135.6,M,,", false},
        LayoutCase{"east_as_latitude", "$GPGGA,101530.25,4851.2345,E,00221.5678,E,1,07,1.2,135.6,M,,", false},
        LayoutCase{"north_as_longitude", "$GPGGA,101530.25,4851.2345,N,00221.5678,N,1,07,1.2,135.6,M,,", false},
        // The marker, the separators of the numbers and the quality are not
        // checked here (the marker is the classifier's concern).
        LayoutCase{"lower_case_marker", "$gpgga,101530.25,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,,", true},
        LayoutCase{"other_separators", "$GPGGA,101530:25,4851;2345,N,00221/5678,E,X,07,", true},
        LayoutCase{"blank_in_time", "$GPGGA,1015 0.25,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,,", false},
        LayoutCase{"empty_line", "", false}));

// A start before the line, just past its last character or far beyond it must give a plain false,
// without any character being read. gga_fields reports the same condition as an empty optional.
TEST(GgaLayout, StartOutsideTheLineFails) {
  EXPECT_FALSE(gps::gga_layout_matches(kExample, -1));
  EXPECT_FALSE(gps::gga_layout_matches(kExample, static_cast<int>(kExample.size())));
  EXPECT_FALSE(gps::gga_layout_matches(kExample, 1 << 30));
  EXPECT_FALSE(gps::gga_fields(kExample, -5).has_value());
}

// --- Fields, values and labels ----------------------------------------------

TEST(GgaFields, ExampleValues) {
  GgaFields f = fields_of(kExample);
  EXPECT_EQ(f.q, '1');
  EXPECT_DOUBLE_EQ(gps::gga_time(f), 36930.25);
  EXPECT_NEAR(gps::gga_latitude(f), 48.8539083333, 1e-9);
  EXPECT_NEAR(gps::gga_longitude(f), 2.3594633333, 1e-9);
  // The four decimals of the minute are taken as the whole number 2345 and scaled by 0.0001, then
  // the minutes are multiplied by 1.0 / 60. EXPECT_DOUBLE_EQ leaves room for a few units in the
  // last place.
  EXPECT_DOUBLE_EQ(gps::gga_latitude(f), 48 + (51 + 2345 * 0.0001) * (1.0 / 60));
  EXPECT_EQ(f.hdop, "1.2");
  EXPECT_EQ(f.altitude, "135.6");
  EXPECT_DOUBLE_EQ(*gps::altitude_metres(f.altitude), 135.6);
}

TEST(GgaFields, ExampleLabelsReadAsTheWindowShowsThem) {
  GgaFields f = fields_of(kExample);
  namespace t = gps::texts;
  // The same text is expected in two spellings: converted from UTF-8, and written out with the
  // single byte E9 for the accented letter. Together they pin down both the wording and the
  // encoding.
  EXPECT_EQ(t::label_validite_point(f), vcl::ansi(u8"Validité point: 1"));
  EXPECT_EQ(t::label_validite_point(f), "Validit\xE9 point: 1");  // Latin-1 bytes
  EXPECT_EQ(t::Label_nb_trames_GPGGA(3), "Nb trames GGA valides:3");
  EXPECT_EQ(t::Label_heure_GPS(f), "Heure GPS:10H15mn30.25s");
  EXPECT_EQ(t::Label_Lat(f), "Lat: 48\xB0N51.2345mn");
  EXPECT_EQ(t::Label_lat_point_courant(f), " Latitude: 48\xB0N51mn14.07sec");
  EXPECT_EQ(t::Label_Long(f), "Long: 002\xB0" "E21.5678mn");
  EXPECT_EQ(t::Label_Long_Point_courant(f), " Longitude: 002\xB0" "E21mn34.07sec");
  EXPECT_EQ(t::Label_nb_sat(f), "Nb sat: 07");
  EXPECT_EQ(t::Label_HDOP(f), "HDOP: 1.2");
  EXPECT_EQ(t::Label_Altitude(f), "altitude:135.6M");
}

TEST(GgaFields, FromAJournalLine) {
  // Kept in a named string because the fields are read in later statements, when a temporary would
  // already be gone.
  const std::string line = "10:15:31 " + kExample;
  GgaFields f = fields_of(line, 9);
  EXPECT_EQ(gps::texts::Label_heure_GPS(f), "Heure GPS:10H15mn30.25s");
  EXPECT_EQ(f.altitude, "135.6");
}

TEST(GgaFields, ZeroLatitudeAndTimeOfDayLimits) {
  GgaFields f = fields_of("$GPGGA,235959.99,0000.0000,N,17959.9999,W,1,12,0.8,0.0,M,,");
  EXPECT_EQ(gps::texts::Label_Lat(f), "Lat: 00\xB0N00.0000mn");
  // Degrees and minutes keep their leading zeros, while the seconds are a computed number and show
  // as 0.00, not 00.00.
  EXPECT_EQ(gps::texts::Label_lat_point_courant(f), " Latitude: 00\xB0N00mn0.00sec");
  EXPECT_EXACT_EQ(gps::gga_latitude(f), 0.0);
  EXPECT_DOUBLE_EQ(gps::gga_time(f), 86399.99);
  EXPECT_NEAR(gps::signed_longitude(f), -(179 + 59.9999 / 60), 1e-12);
  // 0.9999 x 60 = 59.994, which shows as 59.99. Four decimals cannot give more, so the seconds
  // never round up to 60.00.
  EXPECT_EQ(gps::texts::Label_Long_Point_courant(f), " Longitude: 179\xB0W59mn59.99sec");
}

TEST(GgaFields, SouthAndWestAreNegativeOnlyWhenSigned) {
  GgaFields f = fields_of("$GPGGA,101530.25,3354.0000,S,01824.0000,W,1,07,1.2,-12.5,M,,");
  // The plain functions return the magnitude and leave the hemisphere to its letter, as the labels
  // do; only the signed_ functions turn S and W into a minus.
  EXPECT_DOUBLE_EQ(gps::gga_latitude(f), 33.9);
  EXPECT_DOUBLE_EQ(gps::gga_longitude(f), 18.4);
  EXPECT_DOUBLE_EQ(gps::signed_latitude(f), -33.9);
  EXPECT_DOUBLE_EQ(gps::signed_longitude(f), -18.4);
  EXPECT_EQ(gps::texts::Label_Lat(f), "Lat: 33\xB0S54.0000mn");
  EXPECT_EQ(gps::texts::Label_Long(f), "Long: 018\xB0W24.0000mn");
}

TEST(GgaFields, SecondsOfTheMinuteDecimals) {
  struct Case {
    const char* mmmm;
    const char* text;
  };
  for (auto c : {Case{"0000", "0.00"}, Case{"2345", "14.07"}, Case{"5678", "34.07"}, Case{"9999", "59.99"},
                 Case{"0001", "0.01"}, Case{"1000", "6.00"}}) {
    // Offsets 22 to 25 are the decimals of the latitude minute. The seconds are those decimals x
    // 60, rounded to two places: 0001 gives 0.006, shown as 0.01, and 5678 gives 34.068, shown as
    // 34.07.
    std::string line = example_with(22, 4, c.mmmm);
    EXPECT_EQ(gps::texts::Label_lat_point_courant(fields_of(line)),
              std::string(" Latitude: 48\xB0N51mn") + c.text + "sec")
        << c.mmmm;
  }
}

struct ScanCase {
  const char* name;
  std::string tail;  // what follows the comma after the satellites
  const char* hdop;
  const char* altitude;
};
void PrintTo(const ScanCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("tail", c.tail)("hdop", c.hdop)("altitude", c.altitude);
}


class GgaScans : public testing::TestWithParam<ScanCase> {};

TEST_P(GgaScans, HdopAndAltitudeStopAtACommaOrTheEndOfTheLine) {
  const auto& c = GetParam();
  // The fixed head is 47 characters long, just enough for the layout check to pass, so even an
  // empty tail yields fields and the outcome depends on the tail alone.
  const std::string line = "$GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07," + c.tail;
  GgaFields f = fields_of(line);
  EXPECT_EQ(f.hdop, c.hdop);
  EXPECT_EQ(f.altitude, c.altitude);
}

// The first comma ends the HDOP and the second ends the altitude. If the line stops first, the
// field being read takes what is left and a field not yet reached is empty, not an error.
INSTANTIATE_TEST_SUITE_P(Cases, GgaScans,
                         testing::Values(ScanCase{"full", "1.2,135.6,M,47.3,M,,*6D", "1.2", "135.6"},
                                         ScanCase{"line_ends_after_altitude", "1.2,135.6", "1.2", "135.6"},
                                         ScanCase{"line_ends_after_hdop", "1.2", "1.2", ""},
                                         ScanCase{"line_ends_after_hdop_comma", "1.2,", "1.2", ""},
                                         ScanCase{"line_ends_after_satellites", "", "", ""},
                                         ScanCase{"empty_hdop", ",135.6,M", "", "135.6"},
                                         ScanCase{"empty_altitude", "0.9,,M", "0.9", ""},
                                         ScanCase{"long_hdop", "12.75,-3.0,M", "12.75", "-3.0"}));

// --- Conversions that can fail ------------------------------------------------

TEST(GgaConversions, FixQualityIsADigitOrAConversionError) {
  struct Case {
    char q;
    std::optional<int> value;
  };
  // The quality may be any single digit, not just the values a decoder acts on. The byte B2 is a
  // superscript two in Latin-1 and must not pass as a digit.
  for (auto c : {Case{'0', 0}, Case{'1', 1}, Case{'2', 2}, Case{'6', 6}, Case{'9', 9}, Case{'A', std::nullopt},
                 Case{' ', std::nullopt}, Case{'-', std::nullopt}, Case{',', std::nullopt},
                 Case{'\xB2', std::nullopt}}) {
    EXPECT_EQ(gps::fix_quality(c.q), c.value) << "q = '" << c.q << "'";
  }
}

struct AltitudeCase {
  const char* name;
  const char* text;
  std::optional<double> metres;
};
void PrintTo(const AltitudeCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("text", c.text)("metres", c.metres);
}


class GgaAltitude : public testing::TestWithParam<AltitudeCase> {};

TEST_P(GgaAltitude, Converts) {
  const auto& c = GetParam();
  auto v = gps::altitude_metres(c.text);
  // Fatal on purpose: once both sides agree on having a value, testing v alone is enough to
  // dereference c.metres as well.
  ASSERT_EQ(v.has_value(), c.metres.has_value()) << '"' << c.text << '"';
  if (v) {
    EXPECT_DOUBLE_EQ(*v, *c.metres) << '"' << c.text << '"';
  }
}

// The text is read from its end: the last character is the tenths, the one before it is skipped,
// and the rest must be a 32-bit integer. So "1356" gives 13 and 6 tenths, or 13.6, while "12.50"
// fails because "12." is left as the integer. The minus covers the tenths too: "-5.2" is -(5 +
// 0.2), not -5 + 0.2 = -4.8, and "-0.5" keeps a sign that an integer 0 would lose.
INSTANTIATE_TEST_SUITE_P(
    Cases, GgaAltitude,
    testing::Values(AltitudeCase{"positive", "135.6", 135.6}, AltitudeCase{"negative", "-12.5", -12.5},
                    AltitudeCase{"zero", "0.0", 0.0},
                    // The sign belongs to the whole value, not to the integer part only.
                    AltitudeCase{"negative_below_one", "-0.5", -0.5}, AltitudeCase{"minus_five_two", "-5.2", -5.2},
                    AltitudeCase{"plus_sign", "+3.2", 3.2}, AltitudeCase{"leading_zeros", "00135.6", 135.6},
                    AltitudeCase{"high", "35786.4", 35786.4},
                    // The character before the tenths is skipped unread.
                    AltitudeCase{"separator_not_read", "135x6", 135.6},
                    AltitudeCase{"no_point_shifts", "1356", 13.6},
                    // Conversion errors.
                    AltitudeCase{"empty", "", std::nullopt}, AltitudeCase{"one_char", "5", std::nullopt},
                    AltitudeCase{"two_chars", ".5", std::nullopt}, AltitudeCase{"sign_only", "-.5", std::nullopt},
                    AltitudeCase{"letter_in_integer", "1a5.6", std::nullopt},
                    AltitudeCase{"blank_in_front", " 12.5", std::nullopt},
                    AltitudeCase{"tenths_not_digit", "12.x", std::nullopt},
                    AltitudeCase{"two_decimals", "12.50", std::nullopt},
                    AltitudeCase{"unit_glued", "12.5M", std::nullopt},
                    AltitudeCase{"beyond_32_bits", "2147483648.0", std::nullopt},
                    AltitudeCase{"largest_32_bits", "2147483647.0", 2147483647.0}));


// --- One pass (gga_decode) against the field-by-field path ------------------

// What the layout check asks of offset k, as the station has always tested
// it position by position.
bool byte_fits(std::size_t k, unsigned char c) {
  // A second statement of the layout rule, written as plain sets so that it shares no code with
  // the check it is compared with. The sets are static because the test below calls this 3 x 47 x
  // 256 = 36096 times.
  static const std::set<std::size_t> commas = {16, 26, 28, 39, 41, 43, 46};
  static const std::set<std::size_t> digits = {7,  8,  9,  10, 11, 12, 14, 15, 17, 18, 19, 20, 22, 23, 24,
                                               25, 29, 30, 31, 32, 33, 35, 36, 37, 38, 44, 45};
  if (commas.count(k)) return c == ',';
  if (digits.count(k)) return c >= '0' && c <= '9';
  if (k == 27) return c == 'N' || c == 'S';
  if (k == 40) return c == 'E' || c == 'W';
  // The marker, the separators inside the numbers and the quality accept any byte.
  return true;
}

TEST(GgaLayout, EveryByteAtEveryTestedOffsetAgainstThePositionRule) {
  // All 256 byte values at each of the 47 offsets, in a journal line and
  // alone: the checks read the bytes in blocks, whose edges are at no fixed
  // offset of the line.
  for (const std::string& prefix : {std::string(), std::string("10:15:31 "), std::string("x")}) {
    for (std::size_t k = 0; k < 47; ++k) {
      for (int c = 0; c < 256; ++c) {
        // Building the replacement from a count and a character keeps the byte 0 as a real
        // character; a C string would end there and shorten the line. The prefixes of 0, 9 and 1
        // characters move the sentence against any block boundary.
        std::string line = prefix + example_with(k, 1, std::string(1, static_cast<char>(c)));
        EXPECT_EQ(gps::gga_layout_matches(line, static_cast<int>(prefix.size())),
                  byte_fits(k, static_cast<unsigned char>(c)))
            << "offset " << k << " byte " << c << " after " << prefix.size();
      }
    }
  }
}

// Comparing the bits separates 0.0 from -0.0, which == treats as equal.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// gga_decode's fields and values are those of gga_fields and of the value
// functions, bit for bit (the sign of a zero included).
void expect_decode_as_fields(std::string_view line, int debut) {
  SCOPED_TRACE(std::string(line) + " from " + std::to_string(debut));
  const std::optional<GgaFields> slow = gps::gga_fields(line, debut);
  GgaFields f;
  gps::GgaValues v;
  // Both paths must agree on whether the line fits. The assertion leaves only this helper, and the
  // fields and values in f and v are looked at only after a match.
  ASSERT_EQ(gps::gga_decode(line, debut, f, v), slow.has_value());
  if (!slow) return;
  // Compares position and length, not text: a view of equal characters elsewhere in the line, such
  // as another "00", would fail.
  const auto same_view = [](std::string_view a, std::string_view b) {
    return a.data() == b.data() && a.size() == b.size();
  };
  for (auto [a, b] : {std::pair{f.hh, slow->hh}, {f.mm, slow->mm}, {f.ss, slow->ss}, {f.cc, slow->cc},
                      {f.lat_dd, slow->lat_dd}, {f.lat_mm, slow->lat_mm}, {f.lat_mmmm, slow->lat_mmmm},
                      {f.lon_ddd, slow->lon_ddd}, {f.lon_mm, slow->lon_mm}, {f.lon_mmmm, slow->lon_mmmm},
                      {f.sats, slow->sats}, {f.hdop, slow->hdop}})
    EXPECT_TRUE(same_view(a, b)) << '"' << a << "\" \"" << b << '"';
  // Only the text is compared for the altitude, so where an empty one points is left open.
  EXPECT_EQ(f.altitude, slow->altitude);
  EXPECT_EQ(f.q, slow->q);
  EXPECT_EQ(f.lat_hemisphere, slow->lat_hemisphere);
  EXPECT_EQ(f.lon_hemisphere, slow->lon_hemisphere);
  EXPECT_EQ(v.quality, gps::fix_quality(slow->q));
  EXPECT_EQ(bits(v.time), bits(gps::gga_time(*slow)));
  EXPECT_EQ(bits(v.latitude), bits(gps::gga_latitude(*slow)));
  EXPECT_EQ(bits(v.longitude), bits(gps::gga_longitude(*slow)));
  EXPECT_EQ(bits(v.signed_latitude), bits(gps::signed_latitude(*slow)));
  EXPECT_EQ(bits(v.signed_longitude), bits(gps::signed_longitude(*slow)));
  const std::optional<double> altitude = gps::altitude_metres(slow->altitude);
  ASSERT_EQ(v.altitude.has_value(), altitude.has_value());
  if (altitude) EXPECT_EQ(bits(*v.altitude), bits(*altitude));
}

TEST(GgaDecode, GivesTheFieldsAndValuesOfTheFieldByFieldPath) {
  // Also 47 characters, so each tail appended below starts at the HDOP. Latitude zero with S gives
  // a negative zero when signed, which the comparison by bits can see.
  const std::string head = "$GPGGA,235959.99,0000.0000,S,17959.9999,W,9,99,";
  for (const std::string& line :
       {kExample, head, head + "1.2", head + "1.2,", head + ",", head + "1.2,135.6", head + "1.2,-0.5,M",
        head + "1.2,+3.2,M", head + "1.2,2147483647.9,M", head + "1.2,-2147483648.9,M", head + "1.2,2147483648.0,M",
        head + "1.2,12.x,M", head + "1.2,,M", head + ",135.6,M", head + "99.99,0.0,M,47.3,M,,*6D",
        std::string("$GPGGA,101530.25,4851.2345,S,00221.5678,W,0,07,1.2,135.6,M,,"),
        std::string("$GPGGA,101530.25,4851.2345,N,00221.5678,E,X,07,1.2,135.6,M,,"),
        std::string("$GPGGA,000000.00,9959.9999,N,99959.9999,E,1,00,1.2,135.6,M,,"),
        std::string("$GPGGA,101530:25,4851;2345,N,00221/5678,E,X,07,"),
        std::string("$GPGGA,1015 0.25,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,,")}) {
    expect_decode_as_fields(line, 0);
    expect_decode_as_fields("10:15:31 " + line, 9);
    // Position 8 is the blank before the '$', so this call compares how the two paths refuse a
    // line.
    expect_decode_as_fields("10:15:31 " + line, 8);
    // Cuts the line at each shorter length, which covers an end inside the fixed part, the HDOP
    // and the altitude.
    for (std::size_t length = 0; length < line.size(); ++length) expect_decode_as_fields(line.substr(0, length), 0);
  }
  expect_decode_as_fields(kExample, -1);
  expect_decode_as_fields(kExample, 1 << 30);
}

TEST(GgaDecode, RandomDigitsGiveTheValuesOfTheFieldByFieldPath) {
  // Every digit of time and position drawn at random: the sums and products
  // of the one pass must round as those of the value functions do.
  std::mt19937 random(17);
  std::uniform_int_distribution<int> digit(0, 9);
  for (int n = 0; n < 20000; ++n) {
    std::string line = kExample;
    // The satellites at 44 and 45 and the separators stay as they are. Times such as 99 hours can
    // come up, which is fine, since the layout asks only for digits.
    for (std::size_t k : {7, 8, 9, 10, 11, 12, 14, 15, 17, 18, 19, 20, 22, 23, 24, 25, 29, 30, 31, 32, 33, 35, 36,
                          37, 38})
      line[k] = static_cast<char>('0' + digit(random));
    // The remainders by 2 and by 3 together give all four pairs of hemispheres within every six
    // rounds.
    line[27] = n % 2 ? 'N' : 'S';
    line[40] = n % 3 ? 'E' : 'W';
    expect_decode_as_fields(line, 0);
    // Stops at the first bad line, so that one fault does not fill the log with up to 20000
    // reports.
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
