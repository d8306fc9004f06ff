#include "settings/ini_text.h"


namespace vorn::settings {
namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The value after '=': quoted, or up to a comment.
std::string value_of(std::string_view v) {
  v = trimmed(v);
  if (!v.empty() && v.front() == '"') {
    std::string out;
    for (std::size_t i = 1; i < v.size(); ++i) {
      if (v[i] == '"') return out;
      if (v[i] == '\\' && i + 1 < v.size() && (v[i + 1] == '"' || v[i + 1] == '\\')) ++i;
      out.push_back(v[i]);
    }
    return out;  // no closing quote: the rest of the line
  }
  return std::string(trimmed(v.substr(0, v.find(';'))));
}

}  // namespace

IniText::IniText(std::string_view text) {
  std::string group;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      group = std::string(trimmed(line.substr(1, line.size() - 2)));
      if (group == "General") group.clear();  // the lines before any group, as INI files name them
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = trimmed(line.substr(0, eq));
    if (key.empty()) continue;
    groups_[group].insert_or_assign(std::string(key), value_of(line.substr(eq + 1)));
  }
}

std::optional<std::string> IniText::value(std::string_view group, std::string_view key) const {
  const auto g = groups_.find(group);
  if (g == groups_.end()) return std::nullopt;
  const auto k = g->second.find(key);
  if (k == g->second.end()) return std::nullopt;
  return k->second;
}

std::map<std::string, std::string> IniText::group(std::string_view group) const {
  const auto g = groups_.find(group);
  if (g == groups_.end()) return {};
  return {g->second.begin(), g->second.end()};
}

std::string ini_value_text(std::string_view value) {
  const bool plain = value.find_first_of(";\"\\") == std::string_view::npos && trimmed(value) == value;
  if (plain) return std::string(value);
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace vorn::settings
