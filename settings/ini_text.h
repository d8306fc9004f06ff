#pragma once
// The one reader of the station's settings file (vorn-station.ini), of the
// groups that vorn-decode reads from a file named on its command line, and
// of vorn-net's: INI text as the station reads it. Plain C++, no Qt.
//
// - A line ends at LF or CR. Blanks and tabs around a line, a group name, a
//   key or a value carry no meaning.
// - "[name]" starts the group `name`; the lines before any group are in the
//   group "" (the command password's line), as are those of "[General]".
// - "key=value": a value in double quotes is the text between them, with \"
//   for a quote and \\ for a backslash (the commas of a hash, a trailing
//   blank); otherwise the value ends at a ';', which starts a comment.
// - A line starting with ';' or '#' is a comment; any other line without
//   '=' is skipped.
// - A key given twice in a group: the last one counts, wherever its group
//   stands in the file (a group may come back further down).
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::settings {

class IniText {
 public:
  explicit IniText(std::string_view text);

  // The value of `key` in `group`; nothing when the file does not set it.
  std::optional<std::string> value(std::string_view group, std::string_view key) const;
  // Every key of a group with its value (empty when there is no such group).
  std::map<std::string, std::string> group(std::string_view group) const;

 private:
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> groups_;
};

// `value` (no line end) as a line's value reads it back: in quotes, escaped,
// when it holds a ';', a '"', a '\' or blanks at either end; as it is
// otherwise.
std::string ini_value_text(std::string_view value);

}  // namespace vorn::settings
