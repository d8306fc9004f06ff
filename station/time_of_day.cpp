/*
 * Moves a time of day by at most one day from the reference's own, keeping it within half a day.
 */
#include "station/time_of_day.h"

#include <cmath>

namespace vorn::station {

double midnight_offset(double time_of_day, double reference) {
  constexpr double kHalfDay = kSecondsPerDay / 2;
  const double day = std::floor(reference / kSecondsPerDay) * kSecondsPerDay;
  const double t = time_of_day + day;
  // Time 10 against reference 86390: 10 is below 43190, so the offset is 86400.
  if (t < reference - kHalfDay) return day + kSecondsPerDay;
  if (t > reference + kHalfDay) return day - kSecondsPerDay;
  return day;
}

double carry_past_midnight(double time_of_day, double reference) {
  return time_of_day + midnight_offset(time_of_day, reference);
}

double time_of_day_step(double from, double to) { return carry_past_midnight(to, from) - from; }

}  // namespace vorn::station
