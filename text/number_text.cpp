#include "number_text.h"

#include "digit_writer.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace vcl {
namespace {

using u128 = unsigned __int128;

std::string u128_text(u128 q) {
  char buf[48];
  char* p = buf + sizeof buf;
  if (q <= UINT64_MAX) {  // the common case, without 128-bit divisions
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint64_t>(q));
    return std::string(buf, r.ptr);
  }
  do {
    *--p = static_cast<char>('0' + static_cast<int>(q % 10));
    q /= 10;
  } while (q != 0);
  return std::string(p, buf + sizeof buf);
}

// |v| * 10^decimals rounded to an integer, computed exactly from the bits of
// the double. False when the result would not fit in 126 bits.
bool scaled_round(double v, int decimals, Rounding rounding, u128& out) {
  double a = std::fabs(v);
  if (a == 0) {
    out = 0;
    return true;
  }
  int ex = 0;
  double f = std::frexp(a, &ex);  // a = f * 2^ex, f in [0.5, 1)
  auto m = static_cast<std::uint64_t>(std::ldexp(f, 53));
  int e = ex - 53;  // a = m * 2^e exactly
  u128 n = m;
  for (int i = 0; i < decimals; ++i) n *= 10;  // at most 53 + 50 bits for 15 decimals
  if (e >= 0) {
    if (e > 20) return false;  // keeps the result within 126 bits
    out = n << e;
    return true;
  }
  int k = -e;
  if (k >= 127) {  // far below one half: n < 2^103 < 2^(k-1)
    out = 0;
    return true;
  }
  u128 q = n >> k;
  u128 r = n & ((u128(1) << k) - 1);
  u128 half = u128(1) << (k - 1);
  bool up = r > half || (r == half && (rounding == Rounding::HalfAwayFromZero || (q & 1) != 0));
  out = q + (up ? 1 : 0);
  return true;
}

// All the digits of the exact value of |v| (v finite, not zero), with the
// position of the decimal point: value = 0.d1d2d3... * 10^point.
void exact_digits(double v, std::string& digits, int& point) {
  double a = std::fabs(v);
  int ex = 0;
  std::frexp(a, &ex);
  int frac_bits = 53 - ex;  // bits after the binary point in the worst case
  int precision = frac_bits > 0 ? frac_bits : 0;
  std::string buf(static_cast<std::size_t>(precision + 330), '\0');
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::fixed, precision);
  std::string text(buf.data(), res.ptr);
  auto dot = text.find('.');
  std::string intpart = dot == std::string::npos ? text : text.substr(0, dot);
  std::string fracpart = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  while (!fracpart.empty() && fracpart.back() == '0') fracpart.pop_back();
  std::string all = intpart + fracpart;
  point = static_cast<int>(intpart.size());
  std::size_t lead = all.find_first_not_of('0');
  digits = all.substr(lead);
  point -= static_cast<int>(lead);
}

std::string special_text(double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

std::string pad_left(std::string s, int min_width) {
  if (static_cast<int>(s.size()) < min_width) s.insert(0, static_cast<std::size_t>(min_width) - s.size(), ' ');
  return s;
}

}  // namespace

std::string fixed_text(double v, int decimals, int min_width, char sep, Rounding rounding) {
  if (!std::isfinite(v)) return pad_left(special_text(v), min_width);
  if (decimals < 0) decimals = 0;
  if (decimals > 15) decimals = 15;
  std::string digits;
  bool zero = false;
  u128 q = 0;
  if (scaled_round(v, decimals, rounding, q)) {
    zero = q == 0;
    digits = u128_text(q);
  } else {
    // Very large magnitude: the value is a whole number, its digits are exact.
    int point = 0;
    exact_digits(v, digits, point);
    digits.append(static_cast<std::size_t>(point - static_cast<int>(digits.size())), '0');
    digits.append(static_cast<std::size_t>(decimals), '0');
  }
  if (static_cast<int>(digits.size()) <= decimals)
    digits.insert(0, static_cast<std::size_t>(decimals + 1) - digits.size(), '0');
  std::string text;
  if (v < 0 && !zero) text.push_back('-');
  text.append(digits, 0, digits.size() - static_cast<std::size_t>(decimals));
  if (decimals > 0) {
    text.push_back(sep);
    text.append(digits, digits.size() - static_cast<std::size_t>(decimals), std::string::npos);
  }
  return pad_left(std::move(text), min_width);
}

long long round_to_integer(double v, Rounding rounding) {
  if (std::isnan(v)) return 0;
  constexpr double limit = 9.2e18;
  if (v >= limit) return std::numeric_limits<long long>::max();
  if (v <= -limit) return std::numeric_limits<long long>::min();
  if (std::fabs(v) < 4503599627370496.0) {  // 2^52: the part after the point is exact
    const auto whole = static_cast<long long>(v);  // toward zero
    const double rest = std::fabs(v - static_cast<double>(whole));
    const bool away = rest > 0.5 || (rest == 0.5 && (rounding == Rounding::HalfAwayFromZero || (whole & 1) != 0));
    return away ? (v < 0 ? whole - 1 : whole + 1) : whole;
  }
  u128 q = 0;
  scaled_round(v, 0, rounding, q);
  auto magnitude = static_cast<long long>(q);
  return v < 0 ? -magnitude : magnitude;
}

double round_to_decimals(double v, int decimals, Rounding rounding) {
  if (!std::isfinite(v)) return v;
  std::string text = fixed_text(v, decimals, 0, '.', rounding);
  double out = 0;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out;
}

std::string general_text(double v, int precision, char sep) {
  if (!std::isfinite(v)) return special_text(v);
  if (v == 0) return "0";
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  std::string digits;
  int point = 0;
  exact_digits(v, digits, point);
  // Keep `precision` significant digits, half away from zero: with the exact
  // digits at hand, a following digit of 5 or more rounds up.
  if (static_cast<int>(digits.size()) > precision) {
    bool up = digits[static_cast<std::size_t>(precision)] >= '5';
    digits.resize(static_cast<std::size_t>(precision));
    if (up) {
      int i = precision - 1;
      while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
      if (i < 0) {
        digits.insert(0, 1, '1');
        digits.pop_back();
        ++point;
      } else {
        ++digits[static_cast<std::size_t>(i)];
      }
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string text;
  if (v < 0) text.push_back('-');
  bool fixed = point <= precision && std::fabs(v) >= 1e-5;
  if (fixed) {
    if (point <= 0) {
      text += '0';
      text += sep;
      text.append(static_cast<std::size_t>(-point), '0');
      text += digits;
    } else if (static_cast<int>(digits.size()) <= point) {
      text += digits;
      text.append(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
      text.append(digits, 0, static_cast<std::size_t>(point));
      text += sep;
      text.append(digits, static_cast<std::size_t>(point), std::string::npos);
    }
  } else {
    text += digits[0];
    if (digits.size() > 1) {
      text += sep;
      text.append(digits, 1, std::string::npos);
    }
    text += 'E';
    text += std::to_string(point - 1);
  }
  return text;
}

std::string significant_fixed_text(double v, int significant, int decimals, char sep) {
  if (!std::isfinite(v)) return special_text(v);
  std::string rounded = general_text(v, significant, '.');
  double r = 0;
  std::from_chars(rounded.data(), rounded.data() + rounded.size(), r);
  return fixed_text(r, decimals, 0, sep);
}

namespace {

// The values that write_scaled takes: the others go through std::to_chars.
bool integer_path(double v, int decimals) { return decimals >= 0 && decimals <= 9 && std::fabs(v) < 1e10; }

// The text of q / 10^D with D decimals (q < 10^19): the divisions are by a
// constant.
template <int D>
char* write_scaled_digits(char* p, std::uint64_t q) {
  constexpr std::uint64_t unit = [] {
    std::uint64_t u = 1;
    for (int i = 0; i < D; ++i) u *= 10;
    return u;
  }();
  const std::uint64_t whole = q / unit;
  p = write_uint(p, whole);
  if constexpr (D == 0) {
    return p;
  } else {
    const auto frac = static_cast<std::uint32_t>(q - whole * unit);  // below 10^D, zero-filled
    *p++ = '.';
    if constexpr (D == 9) {
      *p++ = static_cast<char>('0' + frac / 100000000);
      return store(p, digits_word<8>(frac % 100000000), 8);
    } else {
      return store(p, digits_word<D>(frac), D);
    }
  }
}

// v (integer_path) rounded to `decimals` decimals, ties to even, written at
// p with a '-' when v's sign bit is set. Up to 8 bytes past the end are
// overwritten.
char* write_scaled(char* p, double v, int decimals) {
  static constexpr std::uint64_t kPow10[] = {1,      10,      100,      1000,      10000,
                                             100000, 1000000, 10000000, 100000000, 1000000000};
  *p = '-';
  p += std::signbit(v) ? 1 : 0;
  // |v| = m * 2^-k exactly, k >= 19 since |v| < 10^10 < 2^34; then
  // |v| * 10^d is n * 2^-k with n = m * 10^d < 2^83, and the rounding of
  // n / 2^k is exact.
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(std::fabs(v));
  const auto biased = static_cast<int>(bits >> 52);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int k = biased == 0 ? 1074 : 1075 - biased;
  const u128 n = static_cast<u128>(m) * kPow10[decimals];
  std::uint64_t q = 0;
  if (k < 128) {  // else n < 2^83 is far below one half
    // n / 2^k rounded, ties to even: n + 2^(k-1) - 1 carries past the k
    // bits when the rest is above one half, and adding the last bit of the
    // truncated quotient carries a tie exactly when that quotient is odd.
    const auto odd = static_cast<std::uint64_t>(n >> k) & 1;
    q = static_cast<std::uint64_t>((n + ((u128(1) << (k - 1)) - 1) + odd) >> k);  // at most 10^19
  }
  switch (decimals) {
    case 0: return write_scaled_digits<0>(p, q);
    case 1: return write_scaled_digits<1>(p, q);
    case 2: return write_scaled_digits<2>(p, q);
    case 3: return write_scaled_digits<3>(p, q);
    case 4: return write_scaled_digits<4>(p, q);
    case 5: return write_scaled_digits<5>(p, q);
    case 6: return write_scaled_digits<6>(p, q);
    case 7: return write_scaled_digits<7>(p, q);
    case 8: return write_scaled_digits<8>(p, q);
    default: return write_scaled_digits<9>(p, q);
  }
}

}  // namespace

char* write_fixed_nearest(char* p, double v, int decimals) {
  if (integer_path(v, decimals)) return write_scaled(p, v, decimals);
  const int d = decimals < 0 ? 0 : decimals;
  return std::to_chars(p, p + fixed_nearest_room(d), v, std::chars_format::fixed, d).ptr;
}

void append_fixed_nearest(std::string& out, double v, int decimals) {
  if (integer_path(v, decimals)) {
    char buf[40];  // 1 + 10 + 1 + 9 characters, and 8 bytes past them
    out.append(buf, write_scaled(buf, v, decimals));
    return;
  }
  const int d = decimals < 0 ? 0 : decimals;
  std::string buf(fixed_nearest_room(d), '\0');
  out.append(buf.data(), write_fixed_nearest(buf.data(), v, decimals));
}

void append_trimmed_fixed(std::string& out, double v, int decimals) {
  static constexpr unsigned long long kPow10[] = {1ULL,         10ULL,         100ULL,
                                                  1000ULL,      10000ULL,      100000ULL,
                                                  1000000ULL,   10000000ULL,   100000000ULL,
                                                  1000000000ULL};
  const int d = decimals <= 0 ? 0 : decimals >= 9 ? 9 : decimals;
  const unsigned long long scale = kPow10[d];
  const double scaled = v * static_cast<double>(scale);
  char buf[48];
  if (!(std::fabs(scaled) < 9.0e15)) {
    if (!std::isfinite(v)) return;
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    return;
  }
  // Below 2^53 the part after the point, scaled minus its truncation, is exact.
  const auto t = static_cast<long long>(scaled);
  const double rest = scaled - static_cast<double>(t);
  const long long n = t + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
  if (n < 0) out.push_back('-');
  const unsigned long long u = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  out.append(buf, std::to_chars(buf, buf + sizeof buf, u / scale).ptr);
  unsigned long long frac = u % scale;
  if (frac == 0) return;
  int digits = d;
  while (frac % 10 == 0) {
    frac /= 10;
    --digits;
  }
  out.push_back('.');
  char* end = std::to_chars(buf, buf + sizeof buf, frac).ptr;
  out.append(static_cast<std::size_t>(digits - (end - buf)), '0');
  out.append(buf, end);
}

std::string int_text(long long v) { return std::to_string(v); }

}  // namespace vcl
