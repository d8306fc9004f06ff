#pragma once
// The receive rules: the byte stream of the link cut into lines. A carriage
// return (13) completes a line, a line feed (10) is ignored, a backspace (8)
// removes the last character of the working line (never reaching into a
// completed line); every other byte is one 8-bit character of the line,
// unchanged. Nothing is assumed about where blocks begin or end.
//
// A line is never kept longer than kLongestLine characters: a link that sends
// no carriage return (a wrong speed, a stuck transmitter) would otherwise
// grow the working line without end. The line's first kLongestLine
// characters are then handed on as a line of their own, as if a carriage
// return had come, and the rest goes on in a new working line, so that every
// byte still reaches the journal. No real line comes near it: a frame is
// about a hundred characters, a KISS monitor line at most about two thousand.
#include <cstddef>
#include <string>

namespace vorn::station {

class LineCutter {
 public:
  static constexpr std::size_t kLongestLine = 8192;

  // Cuts one block: calls on_line(std::string& line) for each line that a
  // carriage return completes (or that reached kLongestLine), in order. The callee may take the line's
  // contents (swap); the working line starts empty after it.
  template <class OnLine>
  void feed(const char* data, std::size_t size, OnLine&& on_line) {
    kept_ = working_.size();
    for (std::size_t i = 0; i < size; ++i) {
      const char c = data[i];
      if (c == kBackspace) {
        if (!working_.empty()) {
          working_.pop_back();
          if (working_.size() < kept_) kept_ = working_.size();
        }
      } else if (c == kLineFeed) {
        // ignored: only a carriage return ends a line
      } else if (c == kCarriageReturn) {
        on_line(working_);
        working_.clear();
        kept_ = 0;
      } else {
        working_.push_back(c);
        if (working_.size() == kLongestLine) {
          on_line(working_);
          working_.clear();
          kept_ = 0;
        }
      }
    }
  }

  // The characters received since the last carriage return.
  const std::string& working() const { return working_; }
  // How many leading characters of the working line were already there before
  // the last block and are still there unchanged (0 when the block completed
  // a line): what a display of the working line need not write again.
  std::size_t kept() const { return kept_; }
  void clear() {
    working_.clear();
    kept_ = 0;
  }

 private:
  static constexpr char kBackspace = 8;
  static constexpr char kLineFeed = 10;
  static constexpr char kCarriageReturn = 13;
  std::string working_;
  std::size_t kept_ = 0;
};

}  // namespace vorn::station
