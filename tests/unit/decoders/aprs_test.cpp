/*
 * Checks how an APRS position report is decoded into course, speed and altitude numbers and into
 * the French label texts. The parameterised cases hand decode_aprs a line and the 1-based position
 * of its '!', then compare the outcome and, for a position, the digits, values and labels. Many
 * lines are variations of one model report, kReport. Two exhaustive tests then pin the fixed
 * layout, one by trying every byte value at each offset after the mark, the other by cutting the
 * line at every length.
 */
#include "decoders/aprs.h"
#include "tests/support/case_print.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using vorn::AprsOutcome;

// Offsets from the '!' at 0: latitude 1 to 7 and its hemisphere at 8, longitude 10 to 17 and its
// hemisphere at 18, the symbol 'O' at 19, course 20 to 22, speed 24 to 26, altitude 30 to 35. The
// tests below rely on these places and on the length of 36.
const std::string kReport = "!4512.34N/00123.45EO045/012/A=001234";

// kReport with its altitude digits replaced.
std::string with_altitude(const char* feet) { return kReport.substr(0, 30) + feet; }

TEST(Aprs, WorkedReportGivesEveryLabel) {
  auto r = vorn::decode_aprs(kReport, 1);
  ASSERT_EQ(r.outcome, AprsOutcome::Position);
  // The hemisphere byte moves from behind the minutes to between degrees and minutes: 4512.34N
  // becomes 45N12.34.
  EXPECT_EQ(vorn::aprs_latitude_text(r), "Latitude APRS: 45N12.34");
  EXPECT_EQ(vorn::aprs_validity_text(r), "");
  EXPECT_EQ(vorn::aprs_longitude_text(r), "Longitude APRS: 001E23.45");
  EXPECT_EQ(vorn::aprs_course_text(r), "Cap APRS: 045");
  EXPECT_EQ(vorn::aprs_route_text(r), "Route: 045");
  EXPECT_EQ(vorn::aprs_speed_text(r), "Vitesse APRS (Noeuds): 012");
  EXPECT_EQ(vorn::aprs_altitude_ft_text(r), "Altitude APRS (pieds): 001234");
  // 1234 ft x 0.3048 is 376.12 m, rounded to 376 and padded with spaces to five characters.
  EXPECT_EQ(vorn::aprs_altitude_m_text(r), "Altitude APRS (m):   376");
  EXPECT_EQ(vorn::aprs_count_text(1), "Nb trames APRS : 1");
  // This label is built from the number, so the leading zero of "012" is gone, while the speed
  // label above keeps the digits as received.
  EXPECT_EQ(vorn::aprs_horizontal_speed_text(r), "V Horizontale:12N");
  EXPECT_EQ(r.course, 45);
  EXPECT_EQ(r.speed, 12);
  EXPECT_EQ(r.altitude_ft, 1234);
}

struct PositionCase {
  const char* name;
  std::string line;
  // 1-based position of the '!' in line. In the journal case 19 characters stand before the mark,
  // so it is 20.
  int debut;
  const char* latitude;
  const char* longitude;
  const char* course;
  const char* speed;
  const char* feet;
  int course_value;
  int speed_value;
  int feet_value;
  // Padded to at least five characters; a longer value is not cut, as 999999 ft gives the six
  // characters 304800.
  const char* metres;  // text after "Altitude APRS (m): "
  const char* horizontal_speed;
};
// GoogleTest finds this overload through the type's namespace and uses it to describe a failing
// case, so it must stay in the same namespace as the struct.
void PrintTo(const PositionCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("line", c.line)("debut", c.debut)("latitude", c.latitude)(
      "longitude", c.longitude)("course", c.course)("speed", c.speed)("feet", c.feet)("course_value", c.course_value)(
      "speed_value", c.speed_value)("feet_value", c.feet_value)("metres", c.metres)(
      "horizontal_speed", c.horizontal_speed);
}


class AprsPositions : public testing::TestWithParam<PositionCase> {};

TEST_P(AprsPositions, Decode) {
  const auto& c = GetParam();
  auto r = vorn::decode_aprs(c.line, c.debut);
  ASSERT_EQ(r.outcome, AprsOutcome::Position);
  EXPECT_EQ(r.latitude(), c.latitude);
  EXPECT_EQ(r.longitude(), c.longitude);
  EXPECT_EQ(r.course_digits(), c.course);
  EXPECT_EQ(r.speed_digits(), c.speed);
  EXPECT_EQ(r.altitude_digits(), c.feet);
  EXPECT_EQ(r.course, c.course_value);
  EXPECT_EQ(r.speed, c.speed_value);
  EXPECT_EQ(r.altitude_ft, c.feet_value);
  EXPECT_EQ(vorn::aprs_altitude_m_text(r), std::string("Altitude APRS (m): ") + c.metres);
  EXPECT_EQ(vorn::aprs_horizontal_speed_text(r), c.horizontal_speed);
  EXPECT_EQ(vorn::aprs_validity_text(r), "");
}

// Case names become part of the test names, so they must be unique and use only letters, digits
// and underscores. Literals such as "45\xE9" "12.34" are split because a hex escape would
// otherwise take the digits that follow it.
INSTANTIATE_TEST_SUITE_P(
    Reports, AprsPositions,
    testing::Values(
        PositionCase{"worked", kReport, 1, "45N12.34", "001E23.45", "045", "012", "001234", 45, 12, 1234, "  376",
                     "V Horizontale:12N"},
        // A journal line: time stamp in front, and the report's comment goes on.
        PositionCase{"journal_line_with_comment", "12:00:00 WB-1>APRS:" + kReport + " ballon \xE9t\xE9\xFF", 20,
                     "45N12.34", "001E23.45", "045", "012", "001234", 45, 12, 1234, "  376", "V Horizontale:12N"},
        PositionCase{"altitude_zero", with_altitude("000000"), 1, "45N12.34", "001E23.45", "045", "012", "000000",
                     45, 12, 0, "    0", "V Horizontale:12N"},
        PositionCase{"altitude_33000_ft", with_altitude("033000"), 1, "45N12.34", "001E23.45", "045", "012",
                     "033000", 45, 12, 33000, "10058", "V Horizontale:12N"},
        // 625 ft is exactly 190.5 m: half away from zero, not to even.
        PositionCase{"altitude_exact_half_metre", with_altitude("000625"), 1, "45N12.34", "001E23.45", "045", "012",
                     "000625", 45, 12, 625, "  191", "V Horizontale:12N"},
        PositionCase{"altitude_widest", with_altitude("999999"), 1, "45N12.34", "001E23.45", "045", "012", "999999",
                     45, 12, 999999, "304800", "V Horizontale:12N"},
        PositionCase{"course_360_speed_0", "!4512.34N/00123.45EO360/000/A=001234", 1, "45N12.34", "001E23.45",
                     "360", "000", "001234", 360, 0, 1234, "  376", "V Horizontale:0N"},
        PositionCase{"no_range_checks", "!9999.99S/99999.99WO999/999/A=999999", 1, "99S99.99", "999W99.99", "999",
                     "999", "999999", 999, 999, 999999, "304800", "V Horizontale:999N"},
        // The hemispheres are shown as they stand, whatever the byte.
        PositionCase{"hemisphere_bytes_kept", "!4512.34\xE9/00123.45\xFFO045/012/A=001234", 1, "45\xE9" "12.34",
                     "001\xFF" "23.45", "045", "012", "001234", 45, 12, 1234, "  376", "V Horizontale:12N"},
        // Only the exact "0000.000" means no fix.
        PositionCase{"zero_latitude_with_hemisphere", "!0000.00N/00123.45EO045/012/A=001234", 1, "00N00.00",
                     "001E23.45", "045", "012", "001234", 45, 12, 1234, "  376", "V Horizontale:12N"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Aprs, NoFixShowsOnlyTheLatitude) {
  // The eighth character, where the hemisphere stands, is a '0' here. It is shown in the
  // hemisphere's place like any other byte, which gives 00000.00.
  auto r = vorn::decode_aprs("!0000.000/00123.45EO045/012/A=001234", 1);
  ASSERT_EQ(r.outcome, AprsOutcome::NoFix);
  EXPECT_EQ(vorn::aprs_latitude_text(r), "Latitude APRS: 00000.00");
  EXPECT_EQ(vorn::aprs_validity_text(r), "pas de trame valide");
  // The rest of the report must still fit the layout.
  EXPECT_EQ(vorn::decode_aprs("!0000.000/00123.45EO045/012", 1).outcome, AprsOutcome::NotAReport);
}

struct RejectCase {
  const char* name;
  std::string line;
  int debut;
};
void PrintTo(const RejectCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("line", c.line)("debut", c.debut);
}


class AprsRejects : public testing::TestWithParam<RejectCase> {};

TEST_P(AprsRejects, NotAReport) {
  const auto& c = GetParam();
  EXPECT_EQ(vorn::decode_aprs(c.line, c.debut).outcome, AprsOutcome::NotAReport);
}

// In start_zero the line lacks its '!', so with debut 0 each field would still fall on its proper
// offset; only a check of the start itself can reject it. In second_mark_in_comment, debut is 36 +
// 2 = 38, the last character, with no report behind it.
INSTANTIATE_TEST_SUITE_P(
    Lines, AprsRejects,
    testing::Values(RejectCase{"symbol_not_balloon", "!4512.34N/00123.45E>045/012/A=001234", 1},
                    RejectCase{"alternate_symbol_table", "!4512.34N\\00123.45EO045/012/A=001234", 1},
                    RejectCase{"cut_after_speed", "!4512.34N/00123.45EO045/012", 1},
                    RejectCase{"altitude_one_digit_short", "!4512.34N/00123.45EO045/012/A=00123", 1},
                    RejectCase{"altitude_tag_lower_case", "!4512.34N/00123.45EO045/012/a=001234", 1},
                    RejectCase{"compressed_position", "!/5L!!<*e7O7P[/A=001234xxxxxxxxxx", 1},
                    // A second '!' in the comment: the classifier points there.
                    RejectCase{"second_mark_in_comment", kReport + " !", static_cast<int>(kReport.size()) + 2},
                    RejectCase{"start_zero", kReport.substr(1), 0},
                    RejectCase{"start_past_the_end", kReport, 100},
                    RejectCase{"empty_line", "", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Every byte at every offset from 1 to 35: digits where digits stand, the
// fixed characters where they stand, anything at the two hemispheres.
TEST(Aprs, EveryOffsetHoldsWhatTheLayoutRequires) {
  // These 25 offsets and the 8 fixed ones leave only 8 and 18, the hemispheres, free to hold any
  // byte. The mark at offset 0 is not varied.
  const std::set<int> digits{1, 2, 3, 4, 6, 7, 10, 11, 12, 13, 14, 16, 17, 20, 21, 22, 24, 25, 26, 30, 31, 32, 33, 34, 35};
  const std::map<int, char> fixed{{5, '.'}, {9, '/'}, {15, '.'}, {19, 'O'}, {23, '/'}, {27, '/'}, {28, 'A'}, {29, '='}};
  for (int off = 1; off <= 35; ++off) {
    for (int b = 0; b < 256; ++b) {
      std::string line = kReport;
      line[static_cast<std::size_t>(off)] = static_cast<char>(b);
      bool fits = digits.count(off) ? (b >= '0' && b <= '9') : fixed.count(off) ? b == fixed.at(off) : true;
      auto r = vorn::decode_aprs(line, 1);
      // NoFix cannot come up here: changing one byte of 4512.34N never gives 0000.000.
      ASSERT_EQ(r.outcome, fits ? AprsOutcome::Position : AprsOutcome::NotAReport) << "offset " << off << " byte " << b;
    }
  }
}

// Cutting the report at every length: it decodes exactly when the line
// reaches offset 35, the last altitude digit.
TEST(Aprs, EveryPrefixOfAReport) {
  const std::string full = "AB" + kReport + "/comment";
  const int debut = 3;
  for (std::size_t n = 0; n <= full.size(); ++n) {
    auto r = vorn::decode_aprs(std::string_view(full).substr(0, n), debut);
    // Offset 35 is the 1-based position debut + 35, so with two characters in front the shortest
    // whole line has 38 characters.
    bool whole = static_cast<std::ptrdiff_t>(n) >= debut + 35;
    ASSERT_EQ(r.outcome, whole ? AprsOutcome::Position : AprsOutcome::NotAReport) << "length " << n;
  }
}

TEST(Aprs, CountLabel) {
  EXPECT_EQ(vorn::aprs_count_text(0), "Nb trames APRS : 0");
  EXPECT_EQ(vorn::aprs_count_text(1024), "Nb trames APRS : 1024");
}

}  // namespace
