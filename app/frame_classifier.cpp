/*
 * Scans a received frame once for the telemetry, APRS and GGA markers, setting a flag and a start
 * offset for each one found.
 */
#include "app/frame_classifier.h"

#include <cstring>

namespace vorn {

// Flags are never cleared here, and a repeated marker overwrites the earlier offset.
void classify_frame(StationState& s) noexcept {
  const std::string& t = s.trame;
  const std::size_t n = t.size();
  if (n == 0) return;
  const char* p = t.data();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = p[i];
    if (c == '{') {
      if (i + 1 < n && p[i + 1] == '{') {
        s.flag_TLM = 1;
        // For "{{" at index 4 this stores 5.
        s.debut_TLM = static_cast<std::int32_t>(i + 1);
      }
    } else if (c == '!') {
      s.flag_APRS = 1;
      s.debut_APRS = static_cast<std::int32_t>(i + 1);
    } else if (c == '$') {
      if (n - i >= 6 && std::memcmp(p + i, "$GPGGA", 6) == 0) {
        s.flag_GPGGA = 1;
        s.debut_GPGGA = static_cast<std::int32_t>(i);
      }
    }
  }
}

}  // namespace vorn
