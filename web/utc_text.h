#pragma once
// A fix's time as ISO 8601 UTC with its date. A GGA fix carries only the
// time of day: its date is the one, among the day before, the day and the
// day after the clock's, that puts the fix nearest to the clock (a fix at
// 23:59:59 received at 00:00:01 belongs to the day before). Plain C++.
#include <string>

namespace vorn::web {

// `utc_of_day` seconds of the UTC day; `now_unix_s` the clock, seconds since
// 1970 UTC. The fix's time in seconds since 1970.
double fix_unix_time(double utc_of_day, double now_unix_s);
// ISO 8601 UTC of seconds since 1970 (fractions kept to the centisecond);
// empty for a time that is not a number.
std::string utc_text(double unix_s);
// The two together.
std::string fix_utc_text(double utc_of_day, double now_unix_s);

}  // namespace vorn::web
