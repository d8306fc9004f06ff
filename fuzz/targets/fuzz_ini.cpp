// The settings reader, on any text:
//  - its line ends do not matter: the text with every LF made CR LF, or CR,
//    reads the same groups;
//  - settings written after it (groups and keys made of the input, values
//    of any bytes but CR and LF, through the writer of values) read back as
//    written, whatever came before, the last of a key given twice counting.
// Input: byte 0 chooses the written settings' names, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/targets/fuzz_check.h"
#include "settings/ini_text.h"

using vorn::settings::IniText;
using vorn::settings::ini_value_text;

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Every name between brackets on a line of its own, and "".
std::set<std::string> group_names(std::string_view text) {
  std::set<std::string> names{""};
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
      names.emplace(trimmed(line.substr(1, line.size() - 2)));
  }
  return names;
}

std::string replaced_line_ends(std::string_view text, std::string_view with) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += with;
    else out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned char how = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  const IniText ini(text);
  const std::set<std::string> names = group_names(text);
  for (const std::string_view with : {std::string_view("\r\n"), std::string_view("\r")}) {
    const IniText other(replaced_line_ends(text, with));
    for (const std::string& g : names) VORN_FUZZ_CHECK(ini.group(g) == other.group(g));
  }
  for (const std::string& g : names)
    for (const auto& [key, value] : ini.group(g)) {
      VORN_FUZZ_CHECK(!key.empty() && key.find_first_of("=\r\n") == std::string::npos);
      VORN_FUZZ_CHECK(ini.value(g, key) == value);
    }

  // Settings written after the text: names from a small alphabet, so that
  // they meet the text's own; values cut from the text.
  static constexpr std::string_view kNames[8] = {"", "General", "network", "a", "port", "b c", "x.y", "Z"};
  std::string file(text);
  file += '\n';
  std::map<std::pair<std::string, std::string>, std::string> written;
  std::size_t at = 0;
  for (int i = 0; i < 6; ++i) {
    const std::string_view group = kNames[(how + i * 3) % 8];
    const std::string key = std::string(kNames[1 + (how / 8 + i) % 7]) + char('0' + (how >> (i % 8) & 1));
    std::string value;
    for (; at < text.size() && value.size() < std::size_t(3 + i * 5); ++at)
      if (text[at] != '\r' && text[at] != '\n') value += text[at];
    file += (how & 1) ? "\r\n[" : "\n  [";
    file += group;
    file += "]\n";
    file += key + " = " + ini_value_text(value) + '\n';
    written[{group == "General" ? "" : std::string(group), key}] = value;
  }
  const IniText back(file);
  for (const auto& [where, value] : written) VORN_FUZZ_CHECK(back.value(where.first, where.second) == value);
  return 0;
}
