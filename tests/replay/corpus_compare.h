#pragma once
// Tells where a program's output first departs from its recorded output, in
// words a reviewer can act on: the line, the field (a JSON path for the
// display dump, a column name for the CSV), both versions and a few lines of
// context, rather than a dump of bytes.
#include <string>

namespace vorn::replay_corpus {

enum class Layout {
  Json,  // the display dump: one value a line, as the station indents it
  Csv,   // vorn-decode's CSV: a header row, then one row per decoded frame
  Lines,  // one record a line, no header (vorn-decode's --events)
};

// Empty when `expected` and `now` hold the same bytes; otherwise the account
// of the first difference. `file` names the recorded output in the account.
std::string first_difference(const std::string& file, const std::string& expected, const std::string& now,
                             Layout layout);

}  // namespace vorn::replay_corpus
