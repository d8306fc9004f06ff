#pragma once
// A strict reader of one flat JSON object (texts, numbers, true, false, null;
// no nested object or array), enough for the messages stations exchange
// (they are written through text/json_string.h). Plain C++: the network
// library has no Qt.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::network {

struct FlatValue {
  enum class Kind { String, Integer, Number, Other };
  Kind kind = Kind::Other;
  std::string text;          // String: the text, UTF-8; Integer, Number: the number as written
  std::int64_t integer = 0;  // Integer: a number without fraction or exponent that fits
};

struct FlatObject {
  std::vector<std::pair<std::string, FlatValue>> members;
  const FlatValue* find(std::string_view key) const;
};

// False, with `why`, for anything but one such object (surrounding blanks
// allowed), invalid UTF-8, a key given twice.
bool parse_flat_object(std::string_view json, FlatObject& out, std::string& why);

// UTF-8 whose every character is U+0000..U+00FF to the bytes of those codes;
// false when a character lies beyond.
bool utf8_to_latin1(std::string_view utf8, std::string& out);

}  // namespace vorn::network
