#pragma once
// The clock of the flight phases and of the landing predictor: seconds of
// the day read from a journal time stamp.
#include <optional>
#include <string_view>

namespace vorn::station {

// Seconds of the day of "hh:mm:ss" (two digits each, not range-checked);
// nothing for any other text. journal_seconds (range_bearing.h) is the
// stricter reading the data ages use.
std::optional<double> journal_clock_seconds(std::string_view hh_mm_ss);

}  // namespace vorn::station
