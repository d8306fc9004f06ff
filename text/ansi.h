#pragma once
// The station's texts are 8-bit (Latin-1) byte strings, one character a byte,
// like the bytes of the link. Literal texts with accents are written in UTF-8
// in the source (u8"fermé") and turned into Latin-1 once with ansi().
#include <string>
#include <string_view>

namespace vcl {

// UTF-8 to Latin-1. Characters beyond Latin-1 become '?'.
std::string ansi(std::u8string_view utf8);

// Latin-1 to UTF-8 (for JSON and terminals).
std::string latin1_to_utf8(std::string_view latin1);

}  // namespace vcl
