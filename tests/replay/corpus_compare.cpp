/*
 * Turns two texts into a short account of the first place where they part, or into an empty string
 * when their bytes match. Both are cut into lines and walked to the first unequal pair. For JSON
 * the place is then named by a path rebuilt from the top of the dump, for CSV by a column looked
 * up in the header row. The two versions of the line and their neighbours follow, escaped for
 * printing and cut to length. No state is kept between calls.
 */
#include "tests/replay/corpus_compare.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vorn::replay_corpus {
namespace {

// A final line feed ends the last line and adds no empty one: "a\n" and "a" both give one line,
// and an empty text gives none. Equal lists therefore do not prove equal texts.
std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t end = s.find('\n', start);
    if (end == std::string::npos) end = s.size();
    // A CR before the line feed belongs to the line end (the CSV's CR LF);
    // a difference there alone is told apart below.
    std::size_t stop = end;
    if (stop > start && s[stop - 1] == '\r') --stop;
    lines.push_back(s.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

// Length of the UTF-8 sequence at `i`, or 0 when the bytes there are not one.
std::size_t utf8_length(const std::string& s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  const std::size_t n = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  // A sequence cut off by the end of the string counts as none, which also keeps the loop below
  // inside the string.
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

// The text as it can be printed: control bytes and bytes that are not UTF-8
// (a journal's Latin-1 bytes in the CSV) written \xHH.
std::string printable(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      if (const std::size_t n = utf8_length(s, i)) {
        out.append(s, i, n);
        i += n;
        continue;
      }
    }
    // A byte of 0x80 or more gets here only when utf8_length refused it, so a lone E9 is written
    // \xE9.
    if (c < 0x20 || c == 0x7F || c >= 0x80) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out.push_back(static_cast<char>(c));
    }
    ++i;
  }
  return out;
}

// A long line cut around `column` (where the difference starts).
std::string excerpt(const std::string& line, std::size_t column, std::size_t width = 160) {
  if (line.size() <= width) return printable(line);
  // Starts 60 bytes before the column, but no later than a full width from the end. In a 500-byte
  // line with width 160, column 300 shows bytes 240 to 399; column 480 would start at 420 and is
  // pulled back to 340.
  const std::size_t from = column > 60 ? std::min(column - 60, line.size() - std::min(line.size(), width)) : 0;
  // The cut is made before escaping, so the result can be longer than `width`, and a character
  // split by the cut shows as \xHH.
  std::string s = printable(line.substr(from, width));
  if (from > 0) s = "..." + s;
  if (from + width < line.size()) s += "...";
  return s;
}

// When one line is the start of the other, this is the length of the shorter one.
std::size_t first_differing_column(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

std::string numbered(std::size_t index, const std::string& mark, const std::string& text) {
  char head[32];
  // `index` counts from 0 and is printed from 1. The text is joined outside the fixed buffer, so
  // its length does not matter here.
  std::snprintf(head, sizeof head, "%s %5zu | ", mark.c_str(), index + 1);
  return head + text + "\n";
}

// ---- the display dump

std::string trim(const std::string& s) {
  // Only leading spaces go; a trailing comma stays on the line.
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a);
}

// The member name a line of the indented dump begins with, if any.
bool member_key(const std::string& t, std::string& key, std::size_t& after) {
  if (t.empty() || t[0] != '"') return false;
  std::size_t i = 1;
  while (i < t.size() && t[i] != '"') i += t[i] == '\\' ? 2 : 1;
  // The colon tells a member from a string element of an array: in "abc", the closing quote is
  // followed by a comma, so there is no key.
  if (i + 1 >= t.size() || t[i + 1] != ':') return false;
  key = t.substr(1, i - 1);
  after = i + 2;
  return true;
}

// The JSON path of the value on line `target` of an indented dump
// ("labels.Label_Lat", "series.Series3.y[4]").
std::string json_path(const std::vector<std::string>& lines, std::size_t target) {
  // One container still open at the current line. `index` is the last element seen, so -1 makes
  // the first one 0.
  struct Level {
    std::string path;
    bool array = false;
    long index = -1;
  };
  std::vector<Level> stack;
  std::string path_here;
  for (std::size_t n = 0; n <= target && n < lines.size(); ++n) {
    const std::string t = trim(lines[n]);
    // A closing line stands for the container it ends: it takes that container's path and uncovers
    // the parent's.
    if (!t.empty() && (t[0] == '}' || t[0] == ']')) {
      path_here = stack.empty() ? std::string() : stack.back().path;
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    const std::string parent = stack.empty() ? std::string() : stack.back().path;
    std::string key;
    std::size_t after = 0;
    std::string value = t;
    if (member_key(t, key, after)) {
      path_here = parent.empty() ? key : parent + "." + key;
      value = trim(t.substr(after));
    } else if (!stack.empty() && stack.back().array) {
      // Counting happens on the array's own level, so nested containers do not disturb it; the
      // fifth element of series.Series3.y becomes series.Series3.y[4].
      path_here = parent + "[" + std::to_string(++stack.back().index) + "]";
    } else {
      path_here = parent;
    }
    // An empty {} or [] on one line must not be pushed, since no closing line would pop it and
    // later paths would hang below it.
    const bool opens = !value.empty() && (value[0] == '{' || value[0] == '[') &&
                       value.find_first_of("}]") == std::string::npos;
    if (opens) stack.push_back({path_here, value[0] == '[', -1});
  }
  return path_here.empty() ? "the top level" : path_here;
}

// ---- the CSV

std::vector<std::string> csv_fields(const std::string& row) {
  // Starts with one field, so an empty row has one empty field and N commas outside quotes give N
  // + 1 fields.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    if (quoted) {
      // A doubled quote inside quotes is one quote character: a,"b,""c" gives the fields a and
      // b,"c.
      if (c == '"' && i + 1 < row.size() && row[i + 1] == '"') fields.back().push_back('"'), ++i;
      else if (c == '"') quoted = false;
      else fields.back().push_back(c);
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c != '\r') {
      fields.back().push_back(c);
    }
  }
  return fields;
}

std::string csv_place(const std::vector<std::string>& header, const std::string& expected_row,
                      const std::string& now_row, std::size_t row_index) {
  const std::vector<std::string> e = csv_fields(expected_row);
  const std::vector<std::string> n = csv_fields(now_row);
  std::size_t k = 0;
  while (k < e.size() && k < n.size() && e[k] == n[k]) ++k;
  std::string s;
  if (row_index > 0 && e.size() > 3) s += "journal line " + e[1] + " (" + e[2] + "), ";
  // A field beyond the header has no name and is given by its number, counted from 1.
  const std::string column = k < header.size() ? "column " + header[k] : "column " + std::to_string(k + 1);
  s += column + ": expected ";
  s += k < e.size() ? "\"" + printable(e[k]) + "\"" : "no field";
  s += ", now ";
  s += k < n.size() ? "\"" + printable(n[k]) + "\"" : "no field";
  return s;
}

}  // namespace

std::string first_difference(const std::string& file, const std::string& expected, const std::string& now,
                             Layout layout) {
  if (expected == now) return {};
  const std::vector<std::string> e = split_lines(expected);
  const std::vector<std::string> n = split_lines(now);
  std::size_t i = 0;
  while (i < e.size() && i < n.size() && e[i] == n[i]) ++i;

  std::string out = file + ": ";
  // Reached when only CR LF against LF, or the final line feed, differs.
  if (i == e.size() && i == n.size()) return out + "the same lines, but not the same line ends\n";
  if (i == n.size()) {
    out += "the output now ends after line " + std::to_string(i) + "; expected goes on with\n";
    return out + numbered(i, "-", excerpt(e[i], 0));
  }
  if (i == e.size()) {
    out += "the output now goes on after line " + std::to_string(i) + " with\n";
    return out + numbered(i, "+", excerpt(n[i], 0));
  }

  out += "first difference at line " + std::to_string(i + 1) + ", ";
  if (layout == Layout::Json) {
    out += json_path(e, i) + "\n";
  } else if (layout == Layout::Lines) {
    out += "\n";
  } else {
    // e[0] exists here, because the returns above leave `i` inside both lists.
    const std::vector<std::string> header = csv_fields(e[0]);
    out += csv_place(header, e[i], n[i], i) + "\n";
    if (i > 0) out += numbered(0, " ", excerpt(e[0], 0, 120));
  }
  const std::size_t column = first_differing_column(e[i], n[i]);
  // Up to two lines before the difference; the CSV header is skipped because it was printed just
  // above.
  for (std::size_t k = i >= 2 ? i - 2 : 0; k < i; ++k)
    if (!(layout == Layout::Csv && k == 0)) out += numbered(k, " ", excerpt(e[k], 0, 120));
  out += numbered(i, "-", excerpt(e[i], column));
  out += numbered(i, "+", excerpt(n[i], column));
  if (i + 1 < e.size()) out += numbered(i + 1, " ", excerpt(e[i + 1], 0, 120));
  out += "(- expected, + now)";
  // Lines are compared by position only when the counts agree; one inserted line would shift the
  // rest and make them nearly all count as different.
  if (e.size() == n.size()) {
    std::size_t differing = 0;
    for (std::size_t k = i; k < e.size(); ++k) differing += e[k] != n[k];
    if (differing > 1) out += "; " + std::to_string(differing) + " lines differ in all";
  } else {
    out += "; expected " + std::to_string(e.size()) + " lines, now " + std::to_string(n.size());
  }
  return out + "\n";
}

}  // namespace vorn::replay_corpus
