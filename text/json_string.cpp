/*
 * Copies Latin-1 text in runs of plain bytes, breaking a run only to write an escape; the quoted
 * forms wrap that one loop.
 */
#include "json_string.h"

namespace vcl {

void append_json_chars(std::string& out, std::string_view latin1) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t run = 0;  // bytes written as they are, not yet appended
  for (std::size_t i = 0; i < latin1.size(); ++i) {
    // Without the cast, where char is signed, 0xE9 would be negative and pass for a control byte.
    const auto c = static_cast<unsigned char>(latin1[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++run;
      continue;
    }
    out.append(latin1.data() + i - run, run);
    run = 0;
    if (c >= 0x80) {
      // The top two bits go in the lead byte, the low six in the second: 0xE9 gives 0xC3 0xA9.
      const char utf8[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
      out.append(utf8, 2);
    } else if (c == '"' || c == '\\') {
      const char escaped[2] = {'\\', static_cast<char>(c)};
      out.append(escaped, 2);
    } else {
      const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(u, 6);
    }
  }
  // The run after the last escaped byte is still pending here.
  out.append(latin1.data() + latin1.size() - run, run);
}

void append_json_string(std::string& out, std::string_view latin1) {
  out.push_back('"');
  append_json_chars(out, latin1);
  out.push_back('"');
}

std::string json_string(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size() + 2);
  append_json_string(out, latin1);
  return out;
}

}  // namespace vcl
