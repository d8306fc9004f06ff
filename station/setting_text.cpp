/*
 * Cuts the blanks around a setting, converts it only if the whole text is a number, and words the
 * error for a refused one.
 */
#include "station/setting_text.h"

#include <charconv>
#include <cmath>

namespace vorn::station {

std::string_view trimmed_setting(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::optional<double> setting_number(std::string_view s) {
  s = trimmed_setting(s);
  // std::from_chars takes a minus sign but no plus.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  // Conversion must reach the end of the text: "5 m" stops after the 5 and gives nothing.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string setting_error(std::string_view group, std::string_view key, std::string_view value,
                          std::string_view expected) {
  return "[" + std::string(group) + "] " + std::string(key) + "=\"" + std::string(value) + "\": " +
         std::string(expected);
}

}  // namespace vorn::station
