#pragma once
// Bounds-checked access to the characters of an 8-bit line.
//
// Lines are bytes, one character a byte. The station's frames address their
// characters by 1-based positions (or offsets from a marker); every decoder
// reads through these helpers so that "beyond the end of the line" is one
// check, in one place.
#include <cstddef>
#include <string_view>

namespace vcl {

inline constexpr int kNoChar = -1;

// The byte at 1-based position pos of s (0..255), or kNoChar when pos lies
// outside the line.
constexpr int char_at(std::string_view s, std::ptrdiff_t pos) noexcept {
  if (pos < 1 || pos > static_cast<std::ptrdiff_t>(s.size())) return kNoChar;
  return static_cast<unsigned char>(s[static_cast<std::size_t>(pos - 1)]);
}

// The byte at 0-based index i of s, or kNoChar beyond either end.
constexpr int byte_at(std::string_view s, std::ptrdiff_t i) noexcept {
  if (i < 0 || i >= static_cast<std::ptrdiff_t>(s.size())) return kNoChar;
  return static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
}

constexpr bool is_digit(int c) noexcept { return c >= '0' && c <= '9'; }

// '0'-'9' and 'A'-'F' only: the board writes upper-case hexadecimal.
constexpr bool is_upper_hex(int c) noexcept {
  return is_digit(c) || (c >= 'A' && c <= 'F');
}

constexpr int hex_value(int c) noexcept { return is_digit(c) ? c - '0' : c - 'A' + 10; }

}  // namespace vcl
