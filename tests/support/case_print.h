#pragma once
// What a failing test prints of its values: a parameter row with its name and
// every field (for the PrintTo of a TEST_P's parameter struct), and doubles
// with all their digits, so that two values a decimetre apart never print as
// the same number.
#include <array>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vorn::testing {

// Every significant digit of a double (17), as a failure message shows it.
inline std::string all_digits(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Writes `name {field=value, ...}`:
//   void PrintTo(const Case& c, std::ostream* os) {
//     vorn::testing::CasePrint(os, c.name)("line", c.line)("debut", c.debut);
//   }
// Texts are quoted with their control and 8-bit bytes as \xNN, doubles have
// all their digits, enumerations print as their number.
class CasePrint {
 public:
  CasePrint(std::ostream* os, std::string_view name) : os_(*os) { os_ << name; }
  CasePrint(const CasePrint&) = delete;
  CasePrint& operator=(const CasePrint&) = delete;
  ~CasePrint() {
    if (fields_ > 0) os_ << "}";
  }

  template <typename T>
  CasePrint& operator()(const char* label, const T& value) {
    os_ << (fields_++ == 0 ? " {" : ", ") << label << "=";
    put(value);
    return *this;
  }

 private:
  void put(double v) { os_ << all_digits(v); }
  void put(float v) { os_ << all_digits(v); }
  void put(bool v) { os_ << (v ? "true" : "false"); }
  void put(char c) { text(std::string_view(&c, 1)); }
  void put(const char* s) { s == nullptr ? void(os_ << "null") : text(s); }
  void put(const char8_t* s) {
    s == nullptr ? void(os_ << "null") : text(reinterpret_cast<const char*>(s));
  }
  void put(const std::string& s) { text(s); }
  void put(std::string_view s) { text(s); }
  template <typename T>
  void put(const std::optional<T>& v) {
    if (v) {
      put(*v);
    } else {
      os_ << "none";
    }
  }
  template <typename T>
  void put(const std::vector<T>& v) {
    sequence(v.begin(), v.end());
  }
  template <typename T, std::size_t N>
  void put(const std::array<T, N>& v) {
    sequence(v.begin(), v.end());
  }
  template <typename T, std::size_t N>
  void put(const T (&v)[N]) {
    sequence(std::begin(v), std::end(v));
  }
  template <typename T>
  void put(const T& v) {
    if constexpr (std::is_enum_v<T>) {
      os_ << static_cast<long long>(v);
    } else {
      os_ << v;
    }
  }

  template <typename It>
  void sequence(It begin, It end) {
    os_ << "[";
    for (It i = begin; i != end; ++i) {
      if (i != begin) os_ << ", ";
      put(*i);
    }
    os_ << "]";
  }

  void text(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    os_ << '"';
    for (unsigned char c : s) {
      if (c == '"' || c == '\\') {
        os_ << '\\' << c;
      } else if (c < 0x20 || c >= 0x7F) {
        os_ << "\\x" << hex[c >> 4] << hex[c & 15];
      } else {
        os_ << c;
      }
    }
    os_ << '"';
  }

  std::ostream& os_;
  int fields_ = 0;
};

}  // namespace vorn::testing
