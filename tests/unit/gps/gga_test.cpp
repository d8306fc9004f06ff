#include "gps/gga.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "text/ansi.h"
#include "tests/support/case_print.h"
#include "tests/support/exact_eq.h"

namespace {

using gps::GgaFields;

const std::string kExample = "$GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,47.3,M,,*6D";

// The fields are views into the line: the line must outlive them (string
// literals and kExample do).
GgaFields fields_of(std::string_view line, int debut = 0) {
  auto f = gps::gga_fields(line, debut);
  EXPECT_TRUE(f.has_value()) << line;
  return f.value_or(GgaFields{});
}

// The example with `count` characters from `offset` (0-based, from the '$')
// replaced by `text`.
std::string example_with(std::size_t offset, std::size_t count, const std::string& text) {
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
  EXPECT_FALSE(gps::gga_layout_matches("10:15:31 " + kExample, 10));
}

TEST(GgaLayout, ALineCutAnywhereBeforeTheCommaAfterTheSatellitesFails) {
  // Offset 46 is the last position tested: a line that stops before it does
  // not fit, one that reaches it does (HDOP and altitude then are empty).
  for (std::size_t length = 0; length <= kExample.size(); ++length) {
    std::string cut = kExample.substr(0, length);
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
    EXPECT_EQ(gps::gga_layout_matches(s, 0), tested.count(offset) == 0) << "offset " << offset;
  }
}

struct LayoutCase {
  const char* name;
  std::string line;
  bool matches;
};
void PrintTo(const LayoutCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("line", c.line)("matches", c.matches);
}


class GgaLayoutCases : public testing::TestWithParam<LayoutCase> {};

TEST_P(GgaLayoutCases, Check) {
  EXPECT_EQ(gps::gga_layout_matches(GetParam().line, 0), GetParam().matches) << GetParam().line;
}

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
  EXPECT_DOUBLE_EQ(gps::gga_latitude(f), 48 + (51 + 2345 * 0.0001) * (1.0 / 60));
  EXPECT_EQ(f.hdop, "1.2");
  EXPECT_EQ(f.altitude, "135.6");
  EXPECT_DOUBLE_EQ(*gps::altitude_metres(f.altitude), 135.6);
}

TEST(GgaFields, ExampleLabelsReadAsTheWindowShowsThem) {
  GgaFields f = fields_of(kExample);
  namespace t = gps::texts;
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
  const std::string line = "10:15:31 " + kExample;
  GgaFields f = fields_of(line, 9);
  EXPECT_EQ(gps::texts::Label_heure_GPS(f), "Heure GPS:10H15mn30.25s");
  EXPECT_EQ(f.altitude, "135.6");
}

TEST(GgaFields, ZeroLatitudeAndTimeOfDayLimits) {
  GgaFields f = fields_of("$GPGGA,235959.99,0000.0000,N,17959.9999,W,1,12,0.8,0.0,M,,");
  EXPECT_EQ(gps::texts::Label_Lat(f), "Lat: 00\xB0N00.0000mn");
  EXPECT_EQ(gps::texts::Label_lat_point_courant(f), " Latitude: 00\xB0N00mn0.00sec");
  EXPECT_EXACT_EQ(gps::gga_latitude(f), 0.0);
  EXPECT_DOUBLE_EQ(gps::gga_time(f), 86399.99);
  EXPECT_NEAR(gps::signed_longitude(f), -(179 + 59.9999 / 60), 1e-12);
  EXPECT_EQ(gps::texts::Label_Long_Point_courant(f), " Longitude: 179\xB0W59mn59.99sec");
}

TEST(GgaFields, SouthAndWestAreNegativeOnlyWhenSigned) {
  GgaFields f = fields_of("$GPGGA,101530.25,3354.0000,S,01824.0000,W,1,07,1.2,-12.5,M,,");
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
  const std::string line = "$GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07," + c.tail;
  GgaFields f = fields_of(line);
  EXPECT_EQ(f.hdop, c.hdop);
  EXPECT_EQ(f.altitude, c.altitude);
}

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
  ASSERT_EQ(v.has_value(), c.metres.has_value()) << '"' << c.text << '"';
  if (v) {
    EXPECT_DOUBLE_EQ(*v, *c.metres) << '"' << c.text << '"';
  }
}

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

}  // namespace
