// Texts of the regional settings.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QTime>

#include "platform/vcl/widgets/regional.h"
#include "tests/support/case_print.h"

namespace {

// Checks the texts made for dates, times and the decimal separator under several locales. The
// conversions follow QLocale's process-wide default, so the date and separator tests set that
// default first, compare, and put the C locale back at the end; a locale left behind would leak
// into whichever test runs next.
struct DateCase {
  const char* locale;
  const char* expected;  // 21 December 2026
};
void PrintTo(const DateCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.locale)("expected", c.expected);
}


class ShortDate : public testing::TestWithParam<DateCase> {};

TEST_P(ShortDate, IsNumericWithTwoDigitDaysAndMonths) {
  QLocale::setDefault(QLocale(QString::fromLatin1(GetParam().locale)));
  // The expected text doubles as a length: in en_US, 2 January must come out with eight
  // characters, as "12/21/26" does.
  EXPECT_EQ(vcl::DateToStr(QDate(2026, 12, 21)), GetParam().expected);
  // Early days and months keep their width, so the digits never move.
  EXPECT_EQ(vcl::DateToStr(QDate(2026, 1, 2)).size(), std::string(GetParam().expected).size());
  // EXPECT, unlike ASSERT, does not return on a mismatch, so this reset is reached.
  QLocale::setDefault(QLocale::c());
}

INSTANTIATE_TEST_SUITE_P(Locales, ShortDate,
                         testing::Values(DateCase{"fr_FR", "21/12/2026"}, DateCase{"en_US", "12/21/26"},
                                         DateCase{"de_DE", "21.12.26"}, DateCase{"C", "21/12/2026"},
                                         DateCase{"ja_JP", "2026/12/21"}));

TEST(Regional, TimeOfDayHasHoursMinutesSeconds) {
  EXPECT_EQ(vcl::TimeToStr(QTime(14, 3, 27)), "14:03:27");
  EXPECT_EQ(vcl::TimeToStr(QTime(0, 0, 0)), "00:00:00");
}

TEST(Regional, DecimalSeparatorFollowsTheLocale) {
  QLocale::setDefault(QLocale(QLocale::French));
  EXPECT_EQ(vcl::DecimalSeparator(), ',');
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(vcl::DecimalSeparator(), '.');
}

}  // namespace
