/*
 * Checks a name byte by byte against a fixed ASCII set, so blanks, accented letters and an empty
 * name are refused.
 */
#include "network/station_name.h"

namespace vorn::network {

bool valid_station_name(std::string_view name) {
  if (name.empty() || name.size() > 64 || name.front() == '.') return false;
  for (const char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace vorn::network
