#pragma once
// The text of one value of the settings file, as every group reads it: the
// blanks around it dropped, a decimal number, the error line that names it.
#include <optional>
#include <string>
#include <string_view>

namespace vorn::station {

// `s` without the blanks and tabs before it nor the blanks, tabs and '\r' after it.
std::string_view trimmed_setting(std::string_view s);

// A decimal number in the C locale's notation ("43.7012", "-0.25", "+95",
// blanks around allowed), nothing for any other text or a non-finite value.
std::optional<double> setting_number(std::string_view s);

// "[group] key="value": expected", the line a wrong value leaves in the errors.
std::string setting_error(std::string_view group, std::string_view key, std::string_view value,
                          std::string_view expected);

}  // namespace vorn::station
