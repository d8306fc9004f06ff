#pragma once
// Decimal digits of unsigned integers written through a pointer, without a
// general formatter. Every writer may store up to 8 bytes past the text it
// writes (what follows overwrites them): the caller makes that room.
//
// The digits are built in a 64-bit word, the first digit in the lowest byte,
// and stored at once; the count of digits comes from the value's bits rather
// than from a loop, whose exit would depend on the digits.
#include <bit>
#include <cstdint>
#include <cstring>

namespace vcl {

// Two decimal digits of every value 0..99.
inline constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

inline constexpr std::uint64_t kZeros = 0x3030303030303030ULL;  // eight '0'

[[gnu::always_inline]] inline std::uint64_t pair_word(std::uint32_t v) {  // v < 100
  std::uint16_t w;
  std::memcpy(&w, kDigitPairs + 2 * v, 2);
  if constexpr (std::endian::native == std::endian::big) w = static_cast<std::uint16_t>((w >> 8) | (w << 8));
  return w;
}

// The digits of the values in the lanes of a word, split by multiplications
// that divide every lane at once. `pairs` holds one value below 10^4 in each 32-bit lane (the first
// digits in the lower lane); the result holds their digits, one a byte, the
// first in the lowest byte, as ASCII. x * 10486 >> 20 is x / 100 for
// x < 43699, and x * 103 >> 10 is x / 10 for x < 179; no lane's product
// reaches into the next.
[[gnu::always_inline]] inline std::uint64_t lane_digits(std::uint64_t pairs) {
  const std::uint64_t hundreds = ((pairs * 10486) >> 20) & 0x0000007F0000007FULL;
  const std::uint64_t twos = hundreds | (pairs - hundreds * 100) << 16;  // values below 100 in 16-bit lanes
  const std::uint64_t tens = ((twos * 103) >> 10) & 0x000F000F000F000FULL;
  return (tens | (twos - tens * 10) << 8) | kZeros;
}

// The N digits (N <= 8) of v < 10^N, zero-filled, first digit in the lowest
// byte: up to four in one lane, more in two (the first lane then holds the
// digits above the last four, with leading zeros that the shift drops).
template <int N>
[[gnu::always_inline]] inline std::uint64_t digits_word(std::uint32_t v) {
  static_assert(N >= 0 && N <= 8);
  if constexpr (N == 0) {
    return 0;
  } else if constexpr (N == 1) {
    return '0' + v;
  } else if constexpr (N == 2) {
    return pair_word(v);
  } else if constexpr (N <= 4) {
    return (lane_digits(v) & 0xFFFFFFFFULL) >> (8 * (4 - N));
  } else {
    return lane_digits(v / 10000 | static_cast<std::uint64_t>(v % 10000) << 32) >> (8 * (8 - N));
  }
}

// The first `n` bytes of w, lowest first, stored at p (8 bytes written).
[[gnu::always_inline]] inline char* store(char* p, std::uint64_t w, int n) {
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  std::memcpy(p, &w, 8);
  return p + n;
}

// Number of decimal digits of v (1 for 0).
[[gnu::always_inline]] inline int digit_count(std::uint32_t v) {
  static constexpr std::uint32_t kPow10_32[] = {1,      10,      100,      1000,      10000,
                                                100000, 1000000, 10000000, 100000000, 1000000000};
  v |= 1;  // the same count, and never 0 (no power of ten above 1 is odd)
  const int t = (std::bit_width(v) * 1233) >> 12;  // floor(log10(2^bit_width)), to within one
  return t + (v >= kPow10_32[t] ? 1 : 0);
}

// v < 10^8 without leading zeros. The digits of a small v are built in a
// narrower word, with fewer divisions (the widths of a column change seldom,
// so the choice is well predicted).
[[gnu::always_inline]] inline char* write_below_1e8(char* p, std::uint32_t v) {
  const int n = digit_count(v);
  if (n <= 2) return store(p, digits_word<2>(v) >> (8 * (2 - n)), n);
  if (n <= 4) return store(p, digits_word<4>(v) >> (8 * (4 - n)), n);
  return store(p, digits_word<8>(v) >> (8 * (8 - n)), n);
}

// v of 9 digits or more: the digits above the last eight, then those eight
// zero-filled.
[[gnu::noinline]] inline char* write_large_uint(char* p, unsigned long long v) {
  const unsigned long long high = v / 100000000;
  p = high < 100000000 ? write_below_1e8(p, static_cast<std::uint32_t>(high)) : write_large_uint(p, high);
  return store(p, digits_word<8>(static_cast<std::uint32_t>(v - high * 100000000)), 8);
}

[[gnu::always_inline]] inline char* write_uint(char* p, unsigned long long v) {
  if (v < 100000000) return write_below_1e8(p, static_cast<std::uint32_t>(v));
  return write_large_uint(p, v);
}

[[gnu::always_inline]] inline char* write_int(char* p, long long v) {
  *p = '-';
  p += v < 0 ? 1 : 0;
  return write_uint(p, v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v));
}

}  // namespace vcl
