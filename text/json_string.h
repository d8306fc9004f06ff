#pragma once
// The one writer of a JSON string in the station: every JSON the station and
// its tools write (the dump, the rows of vorn-decode, the events, the lines
// and summaries of the network) quotes its texts here.
//
// The texts are the station's 8-bit texts, one Latin-1 character a byte:
// '"' and '\' get a backslash, the control bytes 0x00-0x1F become \u00XX
// (lower-case hex, never the short forms \n or \t), 0x80-0xFF their two-byte
// UTF-8 form, every other byte (0x7F too) is written as it is. The result is
// valid UTF-8 whatever bytes the radio delivered.
#include <string>
#include <string_view>

namespace vcl {

// `latin1` as a JSON string with its quotes, appended to `out`.
void append_json_string(std::string& out, std::string_view latin1);

// The same without the quotes: the characters of a string written in pieces.
void append_json_chars(std::string& out, std::string_view latin1);

// The same as append_json_string, returned.
std::string json_string(std::string_view latin1);

}  // namespace vcl
