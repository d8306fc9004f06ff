/*
 * Turns an eight-character clock text into seconds, refusing any other shape.
 */
#include "station/journal_clock.h"

namespace vorn::station {

std::optional<double> journal_clock_seconds(std::string_view t) {
  if (t.size() != 8 || t[2] != ':' || t[5] != ':') return std::nullopt;
  int v[3];
  for (int k = 0; k < 3; ++k) {
    const char a = t[3 * k], b = t[3 * k + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
    v[k] = (a - '0') * 10 + (b - '0');
  }
  // 01:02:03 gives 3600 + 120 + 3 = 3723.
  return v[0] * 3600.0 + v[1] * 60.0 + v[2];
}

}  // namespace vorn::station
