#pragma once
// Times of day across midnight: the one rule every tracker, chart and export
// of the station follows when a time of day (a GGA fix's UTC, a journal's
// time stamp) is carried on past midnight. A time more than half a day before
// the reference is the next day's; more than half a day after it, the day
// before's (a late line from before midnight); exactly half a day either way
// stays in the reference's day. Plain C++.

namespace vorn::station {

inline constexpr double kSecondsPerDay = 86400.0;

// The whole days (a multiple of 86400 s, exact) that carry `time_of_day`
// (seconds, 0 <= t < 86400) to the day that puts it within half a day of
// `reference` (seconds, itself carried on: 86400 and more past the first
// midnight, negative before the first day).
double midnight_offset(double time_of_day, double reference);

// time_of_day + midnight_offset(time_of_day, reference).
double carry_past_midnight(double time_of_day, double reference);

// From one time of day to the next (seconds, 0 <= t < 86400), within half a
// day either way: 23:59:50 to 00:00:10 is +20, 00:00:10 to 23:59:50 is -20.
double time_of_day_step(double from, double to);

}  // namespace vorn::station
