/*
 * Turns a time of day or a Unix time into ISO 8601 text. The date is first inferred from the
 * clock, the sum is then rounded to whole centiseconds, and the day and the time within it are
 * split from that integer. Times that are not finite give an empty string.
 */
#include "web/utc_text.h"

#include <cmath>
#include <cstdio>

namespace vorn::web {
namespace {

// The civil date of a day number since 1970-01-01 (Howard Hinnant's algorithm).
void civil(long long days, int& y, unsigned& m, unsigned& d) {
  // Days are counted from 0000-03-01, so a leap day ends its year: day 0 gives era 4, yoe 369, doy
  // 306, mp 10, hence 1970-01-01.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = unsigned(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = (long long)yoe + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = int(yy + (m <= 2));
}

}  // namespace

double fix_unix_time(double utc_of_day, double now_unix_s) {
  const double today = std::floor(now_unix_s / 86400.0);
  const double now_of_day = now_unix_s - today * 86400.0;
  double day = today;
  if (utc_of_day - now_of_day > 43200) day -= 1;
  else if (now_of_day - utc_of_day > 43200) day += 1;
  return day * 86400.0 + utc_of_day;
}

std::string utc_text(double unix_s) {
  if (!std::isfinite(unix_s) || std::fabs(unix_s) > 1e12) return {};
  // Rounding before the split lets carries through: 59.999 s becomes 6000 cs, the next minute, not
  // second 60.
  long long cs = std::llround(unix_s * 100);
  long long day = cs / 8640000;
  long long in_day = cs % 8640000;
  // Division truncates toward zero: -1 cs gives day 0 and -1, corrected to day -1 and 8639999,
  // which is 23:59:59.99.
  if (in_day < 0) {
    in_day += 8640000;
    --day;
  }
  int y = 0;
  unsigned mo = 0, d = 0;
  civil(day, y, mo, d);
  const int h = int(in_day / 360000), mi = int(in_day / 6000 % 60), s = int(in_day / 100 % 60), c = int(in_day % 100);
  char buf[40];
  if (c) std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%02dZ", y, mo, d, h, mi, s, c);
  else std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", y, mo, d, h, mi, s);
  return buf;
}

std::string fix_utc_text(double utc_of_day, double now_unix_s) {
  if (!std::isfinite(utc_of_day) || !std::isfinite(now_unix_s)) return {};
  return utc_text(fix_unix_time(utc_of_day, now_unix_s));
}

}  // namespace vorn::web
