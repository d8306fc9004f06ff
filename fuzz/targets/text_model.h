#pragma once
// A plain model of the station's reading rules for 8-bit text files, written
// from the rules rather than from the reader: the byte 26 ends the file
// (except in a journal, which keeps every byte), a
// line runs to a carriage return (a line feed right after it belongs to the
// line end), an integer is read after every byte of code 32 or less, as at
// most 32 characters up to the next such byte, and the rest of its line is
// skipped. The fuzz targets compare vcl::TextReader with it step by step.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::fuzz {

class TextModel {
 public:
  explicit TextModel(std::string_view bytes) : data_(bytes.substr(0, bytes.find('\x1A'))) {}
  // A journal's rules: every byte is read, a byte 26 too.
  static TextModel journal(std::string_view bytes) {
    TextModel m(std::string_view{});
    m.data_ = bytes;
    return m;
  }

  bool eof() const { return pos_ >= data_.size(); }

  bool seek_eof() {
    while (!eof() && byte() <= 32) ++pos_;
    return eof();
  }

  std::string read_line() {
    const std::size_t end = data_.find('\r', pos_);
    if (end == std::string_view::npos) {
      std::string s(data_.substr(pos_));
      pos_ = data_.size();
      return s;
    }
    std::string s(data_.substr(pos_, end - pos_));
    pos_ = end + 1;
    if (!eof() && data_[pos_] == '\n') ++pos_;
    return s;
  }

  // Nothing when the token is not a 32-bit integer (the reader's error).
  std::optional<int> read_integer_line() {
    while (!eof() && byte() <= 32) ++pos_;
    std::string token;
    while (!eof() && byte() > 32 && token.size() < 32) token.push_back(data_[pos_++]);
    read_line();
    if (token.empty()) return 0;
    std::string_view digits = token;
    bool negative = false;
    if (digits[0] == '+' || digits[0] == '-') {
      negative = digits[0] == '-';
      digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    long long v = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      if (v <= 10'000'000'000LL) v = v * 10 + (c - '0');
    }
    if (negative) v = -v;
    if (v < -2147483648LL || v > 2147483647LL) return std::nullopt;
    return static_cast<int>(v);
  }

  int read_char_line() {
    if (eof()) return 0;
    const int c = byte();
    if (c != '\r') ++pos_;
    read_line();
    return c;
  }

 private:
  int byte() const { return static_cast<unsigned char>(data_[pos_]); }
  std::string_view data_;
  std::size_t pos_ = 0;
};

}  // namespace vorn::fuzz
