/*
 * Simulates the receiving end of the command link. feed gathers bytes into line_ and hands the
 * line to handle_line at a carriage return; there converse_ decides whether the text is a word for
 * the TNC or a command for the board, and board_ keeps the result that status() reports. The state
 * lasts between calls, so a command may arrive in several pieces.
 */
#include "tools/vorn-sim/uplink.h"

#include <cctype>

namespace vornsim {
namespace {

std::string trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

bool digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      static const char* hex = "0123456789ABCDEF";
      out += "\\x";
      // Byte 7 becomes \x07, so that a log line holds printable characters alone.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string BoardState::status() const {
  int mask = 0;
  // Channels 1 and 3 on give 1 + 4 = 5, so 05; all five give 1F.
  for (int i = 0; i < 5; ++i)
    if (channel_on[static_cast<std::size_t>(i)]) mask |= 1 << i;
  static const char* hex = "0123456789ABCDEF";
  return {hex[mask >> 4], hex[mask & 15]};
}

std::vector<std::string> Uplink::feed(std::string_view bytes) {
  std::vector<std::string> log;
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == 13) {
      // line_ is cleared after the call because handle_line reads it by reference. A line feed
      // alone ends nothing.
      std::string l = handle_line(line_);
      line_.clear();
      if (!l.empty()) log.push_back(std::move(l));
    } else if (c == 10) {
      // part of a line end
    } else if (c == 8 || c == 127) {
      if (!line_.empty()) line_.pop_back();
    } else if (c == 3) {
      // The unfinished line is dropped, so its start cannot reach the other mode.
      line_.clear();
      if (converse_) log.push_back("TNC back in command mode");
      converse_ = false;
    } else if (line_.size() < 256) {
      // Characters past 256 are dropped, and the carriage return still handles the part kept.
      line_ += ch;
    }
  }
  return log;
}

std::string Uplink::handle_line(const std::string& raw) {
  const std::string line = trim(raw);
  if (line.empty()) return {};
  if (!converse_) {
    std::string upper;
    for (char c : line) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "CONV" || upper == "K") {
      converse_ = true;
      return "TNC in converse mode";
    }
    return "TNC command mode, ignored: " + printable(line);
  }
  // Converse mode: the text goes over the air to the board.
  if (line.size() == 7 && line[0] == '!' && line[1] == 'S' && (line[2] == '1' || line[2] == '2') &&
      digits(std::string_view(line).substr(3, 3)) && line[6] == '!') {
    // digits has checked the three characters, so stoi cannot throw and the value is 0 to 999.
    const int v = std::stoi(line.substr(3, 3));
    (line[2] == '1' ? board_.servo1 : board_.servo2) = v;
    return "board: servo " + std::string(1, line[2]) + " to " + std::to_string(v);
  }
  if (line.size() == 5 && line[0] == '!' && line[1] == 'C' && line[2] >= '1' && line[2] <= '5' &&
      (line[3] == '0' || line[3] == '1') && line[4] == '!') {
    const int n = line[2] - '0';
    const bool on = n == 1 ? line[3] == '0' : line[3] == '1';
    board_.channel_on[static_cast<std::size_t>(n - 1)] = on;
    return "board: channel " + std::to_string(n) + (on ? " ON" : " OFF") + ", status " + board_.status();
  }
  return "board: unknown command " + printable(line);
}

}  // namespace vornsim
