#include "rows/output.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "text/simd.h"
#if VORN_SSE2()
#include <emmintrin.h>
#endif

#include "text/ansi.h"
#include "text/digit_writer.h"
#include "text/json_string.h"
#include "track/track_export.h"
#include "station/time_of_day.h"

namespace vorn::decode {
namespace {

constexpr std::size_t kFlushAt = 64 * 1024;
constexpr int kDegreeDecimals = 9;  // about 0.1 mm
constexpr int kValueDecimals = 6;   // the measures' formulas have at most 6 decimals

constexpr unsigned long long kPow10[] = {1ULL,
                                         10ULL,
                                         100ULL,
                                         1000ULL,
                                         10000ULL,
                                         100000ULL,
                                         1000000ULL,
                                         10000000ULL,
                                         100000000ULL,
                                         1000000000ULL};

// Latin-1 bytes to UTF-8.
void append_latin1(std::string& out, std::string_view s) {
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

void append_csv_text(std::string& out, std::string_view s) {
  bool quote = false;
  for (char c : s)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') quote = true;
  if (!quote) {
    append_latin1(out, s);
    return;
  }
  out.push_back('"');
  for (char c : s) {
    if (c == '"') out.push_back('"');
    append_latin1(out, std::string_view(&c, 1));
  }
  out.push_back('"');
}

// Number texts. Every writer may store up to 16 bytes past the text it
// writes (the rows make room for that); what follows overwrites them.
//
// The digits are built in a 64-bit word, the first digit in the lowest byte,
// and stored at once; the count of digits and of trailing zeros comes from
// the word's bits rather than from a loop, whose exit would depend on the
// digits.

// The digit writer shared with the track exports (text/digit_writer.h).
using vcl::digits_word;
using vcl::kZeros;
using vcl::store;
using vcl::write_int;
using vcl::write_uint;

// The D decimals of frac (0 < frac < 10^D) after the point, trailing zeros
// dropped.
template <int D>
[[gnu::always_inline]] inline char* write_decimals(char* p, std::uint32_t frac) {
  static_assert(D >= 1 && D <= 9);
  if constexpr (D == 9) {
    // The first decimal, then eight in a word.
    *p++ = static_cast<char>('0' + frac / 100000000);
    const std::uint64_t w = digits_word<8>(frac % 100000000);
    const std::uint64_t nonzero = w ^ kZeros;
    if (nonzero == 0) return p;  // the first decimal is the last that is not 0
    return store(p, w, (std::bit_width(nonzero) + 7) / 8);
  } else {
    const std::uint64_t w = digits_word<D>(frac);
    const std::uint64_t nonzero = (w ^ kZeros) & (~0ULL >> (64 - 8 * D));  // never 0: frac is not
    return store(p, w, (std::bit_width(nonzero) + 7) / 8);
  }
}

// x rounded to the nearest integer, halves away from zero, for |x| < 2^53:
// the part after the point, x minus its truncation, is exact.
[[gnu::always_inline]] inline long long round_half_away(double x) {
  const auto t = static_cast<long long>(x);
  const double rest = x - static_cast<double>(t);
  return t + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
}

#if VORN_SSE2() && defined(__SIZEOF_INT128__)
#define VORN_DIGITS16 1
// The 8 digits of each 64-bit lane of x (values below 10^8), zero-filled,
// as ASCII, the first digit of each lane in its lowest byte: every lane split
// by multiplications that divide all lanes at once, into 4 digits (32-bit
// lanes), 2 (16-bit lanes), then 1 (bytes).
// x * 0xD1B71759 >> 45 is x / 10^4 for x < 10^8; x * 5243 >> 19 is x / 100
// for x < 10^4; x * 6554 >> 16 is x / 10 for x < 100.
[[gnu::always_inline]] inline __m128i lanes_digits(__m128i x) {
  const __m128i above = _mm_srli_epi64(_mm_mul_epu32(x, _mm_set1_epi32(static_cast<int>(0xD1B71759u))), 45);
  const __m128i below = _mm_sub_epi64(x, _mm_mul_epu32(above, _mm_set1_epi32(10000)));
  const __m128i fours = _mm_or_si128(above, _mm_slli_epi64(below, 32));
  // The multipliers 100 and 10 kept opaque: the compiler would make each
  // product five shifts and additions, where one multiplication does.
  __m128i k100 = _mm_set1_epi16(100), k10 = _mm_set1_epi16(10);
  asm("" : "+x"(k100), "+x"(k10));
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi16(5243)), 3);
  const __m128i twos = _mm_or_si128(hundreds, _mm_slli_epi32(_mm_sub_epi16(fours, _mm_mullo_epi16(hundreds, k100)), 16));
  const __m128i tens = _mm_mulhi_epu16(twos, _mm_set1_epi16(6554));
  const __m128i ones = _mm_or_si128(tens, _mm_slli_epi16(_mm_sub_epi16(twos, _mm_mullo_epi16(tens, k10)), 8));
  return _mm_or_si128(ones, _mm_set1_epi8('0'));
}

// The 16 digits of u < 10^16, zero-filled, as ASCII, the first (highest)
// digit in the lowest byte: the digits above and below the last eight in the
// two lanes.
[[gnu::always_inline]] inline __m128i digits16(std::uint64_t u) {
  const std::uint64_t high = u / 100000000;
  return lanes_digits(_mm_set_epi64x(static_cast<long long>(u - high * 100000000), static_cast<long long>(high)));
}

// u < 10^16 as u / 10^D with its D decimals, trailing zeros dropped (and the
// point with them when all are 0): the 16 digits at once, then the first
// digit that is not 0 (or the last before the point) and the last decimal
// that is not 0 found from one mask, without a loop or a branch on the
// digits. Stores up to 16 bytes past the text.
template <int D>
[[gnu::always_inline]] inline char* write_scaled(char* p, std::uint64_t u) {
  static_assert(D >= 0 && D <= 9);
  constexpr int kPoint = 16 - D;  // index of the first decimal
  const __m128i digits = digits16(u);
  const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(digits, _mm_set1_epi8('0'))));
  const int first = std::countr_zero(~zeros | (1u << (kPoint - 1)));
  const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(digits));
  const auto high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(digits, digits)));
  const unsigned __int128 all = static_cast<unsigned __int128>(high) << 64 | low;
  const unsigned __int128 whole = all >> (8 * first);
  p = store(p, static_cast<std::uint64_t>(whole), 0);
  p = store(p + 8, static_cast<std::uint64_t>(whole >> 64), kPoint - first - 8);
  if constexpr (D > 0) {
    const unsigned decimals = ~zeros & (0xFFFFu << kPoint) & 0xFFFFu;  // bits of the decimals that are not 0
    if (decimals == 0) return p;
    *p = '.';
    const unsigned __int128 frac = all >> (8 * kPoint);
    store(p + 1, static_cast<std::uint64_t>(frac), 0);
    if constexpr (D > 8) store(p + 9, static_cast<std::uint64_t>(frac >> 64), 0);
    return p + 1 + (std::bit_width(decimals) - kPoint);
  } else {
    return p;
  }
}

// The 8 digits of a value below 10^8 (w, the first digit in the lowest byte;
// bit i of `zeros` set when digit i is '0') as that value / 10^D, trailing
// zeros dropped: write_scaled's steps on one 64-bit word. Stores up to 16
// bytes past the text.
template <int D>
[[gnu::always_inline]] inline char* write_scaled8(char* p, std::uint64_t w, unsigned zeros) {
  static_assert(D >= 0 && D <= 7);
  constexpr int kPoint = 8 - D;  // index of the first decimal
  const int first = std::countr_zero(~zeros | (1u << (kPoint - 1)));
  p = store(p, w >> (8 * first), kPoint - first);
  if constexpr (D > 0) {
    const unsigned decimals = ~zeros & (0xFFu << kPoint) & 0xFFu;  // bits of the decimals that are not 0
    if (decimals == 0) return p;
    *p = '.';
    store(p + 1, w >> (8 * kPoint), 0);
    return p + 1 + (std::bit_width(decimals) - kPoint);
  } else {
    return p;
  }
}
#endif

// v rounded to D decimals, trailing zeros dropped; at most 40 characters.
// The rounding is that of the product v * 10^D (as a double) to the nearest
// integer, halves away from zero.
template <int D>
[[gnu::always_inline]] inline char* write_fixed(char* p, double v) {
  constexpr unsigned long long kScale = kPow10[D];
  const double scaled = v * static_cast<double>(kScale);
  if (!(std::fabs(scaled) < 9.0e15)) {
    if (!std::isfinite(v)) return p;  // no number: an empty field
    return std::to_chars(p, p + 40, v).ptr;
  }
  const long long n = round_half_away(scaled);
#ifdef VORN_DIGITS16
  *p = '-';
  p += n < 0 ? 1 : 0;
  return write_scaled<D>(p, n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n));
#else
  if (n == 0) {
    *p++ = '0';
    return p;
  }
  *p = '-';
  p += n < 0 ? 1 : 0;
  const unsigned long long u = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  if constexpr (D > 0) {
    const unsigned long long whole = u / kScale;
    p = write_uint(p, whole);
    const auto frac = static_cast<std::uint32_t>(u - whole * kScale);
    if (frac == 0) return p;
    *p++ = '.';
    return write_decimals<D>(p, frac);
  } else {
    return write_uint(p, u);
  }
#endif
}

char* write_number(char* p, double v, int decimals) {
  switch (decimals <= 0 ? 0 : decimals >= 9 ? 9 : decimals) {
    case 0: return write_fixed<0>(p, v);
    case 1: return write_fixed<1>(p, v);
    case 2: return write_fixed<2>(p, v);
    case 3: return write_fixed<3>(p, v);
    case 4: return write_fixed<4>(p, v);
    case 5: return write_fixed<5>(p, v);
    case 6: return write_fixed<6>(p, v);
    case 7: return write_fixed<7>(p, v);
    case 8: return write_fixed<8>(p, v);
    default: return write_fixed<9>(p, v);
  }
}

// Two numbers of a row with D decimals each, converted together when both
// are below 10^8 once scaled (the time of day, the elapsed time, the UTM
// coordinates, a vertical speed or a step between fixes): the digits of both
// in the two lanes of one register, one digit split for the two. Otherwise
// (or without SSE2) each goes through write_fixed. Either way the texts are
// write_fixed's, put later with put_first and put_second.
template <int D>
class NumberPair {
 public:
  NumberPair(double a, double b) : a_(a), b_(b) {
#ifdef VORN_DIGITS16
    constexpr double kScale = static_cast<double>(kPow10[D]);
    const double sa = a * kScale, sb = b * kScale;
    // Below 10^8 - 1/2 the rounding stays below 10^8 (a non-number fails).
    together_ = std::fabs(sa) < 99999999.5 && std::fabs(sb) < 99999999.5;
    if (!together_) return;
    const long long na = round_half_away(sa), nb = round_half_away(sb);
    negative_a_ = na < 0;
    negative_b_ = nb < 0;
    const __m128i digits = lanes_digits(_mm_set_epi64x(negative_b_ ? -nb : nb, negative_a_ ? -na : na));
    zeros_ = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(digits, _mm_set1_epi8('0'))));
    low_ = static_cast<std::uint64_t>(_mm_cvtsi128_si64(digits));
    high_ = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(digits, digits)));
#endif
  }
  [[gnu::always_inline]] char* put_first(char* p) const {
#ifdef VORN_DIGITS16
    if (together_) [[likely]] {
      *p = '-';
      return write_scaled8<D>(p + (negative_a_ ? 1 : 0), low_, zeros_ & 0xFFu);
    }
#endif
    return write_fixed<D>(p, a_);
  }
  [[gnu::always_inline]] char* put_second(char* p) const {
#ifdef VORN_DIGITS16
    if (together_) [[likely]] {
      *p = '-';
      return write_scaled8<D>(p + (negative_b_ ? 1 : 0), high_, zeros_ >> 8);
    }
#endif
    return write_fixed<D>(p, b_);
  }

 private:
  double a_, b_;
#ifdef VORN_DIGITS16
  bool together_ = false, negative_a_ = false, negative_b_ = false;
  unsigned zeros_ = 0;
  std::uint64_t low_ = 0, high_ = 0;
#endif
};

// Writing into the row buffer through a pointer held in a local variable
// (a byte stored through a member pointer could be any member, so the
// compiler would reload the position after every byte).
//
// Texts of a size known only at run time are mostly short (a journal name,
// a time stamp, a kind): they are copied by two overlapping loads and stores
// of the widest size that fits, without a call and without reading past the
// text.
[[gnu::always_inline]] inline char* put_short(char* p, const char* s, std::size_t n) {
  if (n >= 8) {
    std::uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + n - 8, 8);
    std::memcpy(p, &a, 8);
    std::memcpy(p + n - 8, &b, 8);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(p, &a, 4);
    std::memcpy(p + n - 4, &b, 4);
  } else if (n != 0) {
    p[0] = s[0];
    p[n / 2] = s[n / 2];
    p[n - 1] = s[n - 1];
  }
  return p + n;
}
[[gnu::always_inline]] inline char* put(char* p, std::string_view s) {
  const std::size_t n = s.size();
  if (__builtin_constant_p(n) || n > 16) {
    std::memcpy(p, s.data(), n);
    return p + n;
  }
  return put_short(p, s.data(), n);
}
// A journal time stamp: "hh:mm:ss" or nothing (or any text).
[[gnu::always_inline]] inline char* put_time(char* p, std::string_view t) {
  if (t.size() == 8) [[likely]] {
    std::memcpy(p, t.data(), 8);
    return p + 8;
  }
  return put_short(p, t.data(), t.size());
}
char* put_commas(char* p, int n) {
  std::memset(p, ',', static_cast<std::size_t>(n));
  return p + n;
}

// True when a text needs no escaping in either format: ASCII, no quote,
// comma, backslash or control character.
[[gnu::always_inline]] constexpr bool plain_byte(unsigned char c) {
  return !(c >= 0x80 || c < 0x20 || c == ',' || c == '"' || c == '\\');
}
[[gnu::always_inline]] inline bool plain_text(std::string_view s) {
  for (char ch : s)
    if (!plain_byte(static_cast<unsigned char>(ch))) return false;
  return true;
}
// plain_byte of every byte.
constexpr std::array<bool, 256> kPlainByte = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = plain_byte(static_cast<unsigned char>(c));
  return t;
}();

// A text through its escaper (at most six bytes out for one in, plus the
// quotes); the common text that needs no escaping is copied, in quotes for
// JSON.
[[gnu::noinline]] char* put_escaped(char* p, std::string_view s, bool json, std::string& scratch) {
  scratch.clear();
  if (json) vcl::append_json_string(scratch, s);
  else append_csv_text(scratch, s);
  return put(p, scratch);
}
[[gnu::always_inline]] inline char* put_text(char* p, std::string_view s, bool json, std::string& scratch) {
  if (!plain_text(s)) return put_escaped(p, s, json, scratch);
  if (json) *p++ = '"';
  p = put(p, s);
  if (json) *p++ = '"';
  return p;
}

char* put_utc_time(char* p, const gps::GgaFields& f) {
  if (f.hh.size() == 2 && f.mm.size() == 2 && f.ss.size() == 2 && f.cc.size() == 2) [[likely]] {
    // The fields of a sentence that passed the layout check: two digits each.
    const auto pair = [](std::string_view s) {
      std::uint16_t w;
      std::memcpy(&w, s.data(), 2);
      return w;
    };
    char text[12];
    const std::uint16_t hh = pair(f.hh), mm = pair(f.mm), ss = pair(f.ss), cc = pair(f.cc);
    std::memcpy(text, &hh, 2);
    text[2] = ':';
    std::memcpy(text + 3, &mm, 2);
    text[5] = ':';
    std::memcpy(text + 6, &ss, 2);
    text[8] = '.';
    std::memcpy(text + 9, &cc, 2);
    std::memcpy(p, text, 11);
    return p + 11;
  }
  p = put(p, f.hh);
  *p++ = ':';
  p = put(p, f.mm);
  *p++ = ':';
  p = put(p, f.ss);
  *p++ = '.';
  return put(p, f.cc);
}

// The texts of a frame's numbers, each a comma and the number, copied from
// tables made once for the program.
//
// A measure's value is a function of its raw value, a number of three
// hexadecimal digits: there are at most 8 x 4096 different values, and
// writing them again at every frame is most of the time of a telemetry row.
// The tables hold, for every measure and raw value, the text of the
// decoder's value (measure_value) as the number writer writes it, in an
// entry of 16 bytes; the texts of the raw values, the same for every
// measure, are in one table of their own. Measures whose values are the same
// for every raw value share a table. All of them stay within a processor's
// nearest caches but one (some 420 KB): the entries of a frame are spread
// over them at random, and wider entries cost more in misses than they
// spare. A kept text serves a frame only when each of its values is, bit for
// bit, measure_value of its raw value (as the tables' were made), so the
// text is always the one the number writer gives for that very double; a
// frame with any other value is written afresh. The tables are made at the
// first frame of the program (a run without telemetry spares their time and
// memory) and read by every writer, each thread of vorn-decode's included.
class FrameTexts {
 public:
  static constexpr int kRawValues = 4096;  // three hexadecimal digits

  // Called before a frame's texts are written: finds the tables (the first
  // time) and the entries of the frame's raw values, and asks for them ahead
  // of their use. A raw value beyond three digits or a value that is not
  // measure_value of its raw value (a frame not from the decoder) has no
  // entry: its frame's texts are all written afresh.
  [[gnu::always_inline]] void start_frame(const TelemetryFrame& f) {
    if (tables_ == nullptr) [[unlikely]]
      tables_ = &tables();
    kept_ = tables_->all_kept && decoder_frame(f);
    if (!kept_) [[unlikely]]
      return;
#pragma GCC unroll 8
    for (std::size_t i = 0; i < kTelemetryMeasures; ++i) {
      value_[i] = tables_->table[i] + f.raw[i];
      __builtin_prefetch(value_[i]);
    }
  }

  // ',' and each raw value of the frame, in order.
  [[gnu::always_inline]] char* raws(char* p, const TelemetryFrame& f) const {
    if (!kept_) [[unlikely]]
      return raws_written(p, f);
    const RawText* const raw = tables_->raws.data();
#pragma GCC unroll 8
    for (const int r : f.raw) {
      const RawText& t = raw[r];
      std::memcpy(p, t.text, 8);
      p += t.text[7];
    }
    return p;
  }

  // ',' and each value of the frame, in order, with kValueDecimals decimals.
  [[gnu::always_inline]] char* values(char* p, const TelemetryFrame& f) const {
    if (!kept_) [[unlikely]]
      return values_written(p, f);
#pragma GCC unroll 8
    for (const ValueText* t : value_) {
      std::memcpy(p, t->text, 16);
      p += t->text[15];
    }
    return p;
  }

 private:
  // A text and, in its last byte, its size.
  struct ValueText {
    char text[16] = {};  // ",-229.995117", ",112771.946424"
  };
  struct RawText {
    char text[8] = {};  // ",4095"
  };

  // Whether every raw value of f has three digits and each value is
  // measure_value of its raw value, bit for bit.
  [[gnu::always_inline]] static bool decoder_frame(const TelemetryFrame& f) {
#if VORN_SSE2()
    // Four raw values in a block, then two measures at a time, with the very
    // operations of measure_value in its order, as the decoder makes them;
    // the doubles compared as bits.
    using telemetry_detail::kConversions;
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.raw.data()));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.raw.data() + 4));
    const __m128i beyond = _mm_and_si128(_mm_or_si128(low, high), _mm_set1_epi32(~(kRawValues - 1)));
    int same = _mm_movemask_epi8(_mm_cmpeq_epi32(beyond, _mm_setzero_si128()));
#pragma GCC unroll 4
    for (std::size_t k = 0; k < kTelemetryMeasures; k += 2) {
      const __m128i four = k < 4 ? low : high;
      const __m128i r = k % 4 == 0 ? four : _mm_unpackhi_epi64(four, four);
      const __m128d counts = _mm_mul_pd(_mm_cvtepi32_pd(r), _mm_set1_pd(telemetry_detail::kCountsFactor));
      const __m128d scaled = _mm_mul_pd(counts, _mm_set_pd(kConversions[k + 1].factor, kConversions[k].factor));
      const __m128d want = _mm_add_pd(scaled, _mm_set_pd(kConversions[k + 1].constant, kConversions[k].constant));
      const __m128i got = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.value.data() + k));
      same &= _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castpd_si128(want), got));
    }
    return same == 0xFFFF;
#else
    for (int i = 1; i <= kTelemetryMeasures; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      if (static_cast<unsigned>(f.raw[k]) >= static_cast<unsigned>(kRawValues)) return false;
      if (std::bit_cast<std::uint64_t>(measure_value(i, f.raw[k])) != std::bit_cast<std::uint64_t>(f.value[k]))
        return false;
    }
    return true;
#endif
  }

  [[gnu::noinline]] static char* raws_written(char* p, const TelemetryFrame& f) {
    for (int r : f.raw) {
      *p++ = ',';
      p = write_int(p, r);
    }
    return p;
  }
  [[gnu::noinline]] static char* values_written(char* p, const TelemetryFrame& f) {
    for (double v : f.value) {
      *p++ = ',';
      p = write_fixed<kValueDecimals>(p, v);
    }
    return p;
  }

  static bool same_values(int a, int b) {
    for (int r = 0; r < kRawValues; ++r)
      if (std::bit_cast<std::uint64_t>(measure_value(a + 1, r)) != std::bit_cast<std::uint64_t>(measure_value(b + 1, r)))
        return false;
    return true;
  }

  struct Tables {
    std::vector<ValueText> values;  // the measures' tables, kRawValues entries each
    std::array<const ValueText*, kTelemetryMeasures> table{};  // each measure's
    std::vector<RawText> raws;      // kRawValues entries
    bool all_kept = true;  // every value's text fits its entry
    Tables() : raws(kRawValues) {
      // A measure takes the table of the first measure before it whose values
      // are the same as its own for every raw value, or a table of its own.
      std::array<std::size_t, kTelemetryMeasures> table_of{};
      std::size_t tables = 0;
      char buf[64];  // a text and the bytes a writer may store past it
      buf[0] = ',';
      for (int m = 0; m < kTelemetryMeasures; ++m) {
        auto& t = table_of[static_cast<std::size_t>(m)];
        t = tables;
        for (int earlier = 0; earlier < m && t == tables; ++earlier)
          if (same_values(earlier, m)) t = table_of[static_cast<std::size_t>(earlier)];
        if (t != tables) continue;
        ++tables;
        for (int r = 0; r < kRawValues; ++r) {
          ValueText e;
          const auto size = static_cast<std::size_t>(write_fixed<kValueDecimals>(buf + 1, measure_value(m + 1, r)) - buf);
          if (size < sizeof e.text) {
            std::memcpy(e.text, buf, size);
            e.text[15] = static_cast<char>(size);
          } else {
            all_kept = false;  // never for the measures' formulas: their texts have at most 14 bytes
          }
          values.push_back(e);
        }
      }
      for (std::size_t m = 0; m < table_of.size(); ++m) table[m] = values.data() + table_of[m] * kRawValues;
      for (int r = 0; r < kRawValues; ++r) {
        RawText& e = raws[static_cast<std::size_t>(r)];
        const auto size = static_cast<std::size_t>(write_uint(buf + 1, static_cast<unsigned>(r)) - buf);
        std::memcpy(e.text, buf, size);  // at most 5 bytes
        e.text[7] = static_cast<char>(size);
      }
    }
  };
  static const Tables& tables() {
    static const Tables t;
    return t;
  }

  const Tables* tables_ = nullptr;
  bool kept_ = false;  // the frame's texts are in the tables
  std::array<const ValueText*, kTelemetryMeasures> value_{};  // the frame's, by measure
};

// The text of the line numbers of the rows, which mostly go up by one: the
// text of the number that comes next is made ahead, counted up digit by
// digit from the last one like an odometer, and written afresh only when the
// number does something else. Made ahead, its bytes have reached the cache
// by the time the next row reads them as one block; read at once after the
// stores of single digits, the block would wait for them.
class LineNumberText {
 public:
  [[gnu::always_inline]] char* put(char* p, long n) {
    if (n != next_) [[unlikely]]
      write(n);
    std::memcpy(p, text_, 16);  // the bytes past the text are overwritten by what follows
    const std::size_t size = size_;
    if (size > 16) std::memcpy(p + 16, text_ + 16, size - 16);
    if (n >= 0 && n < std::numeric_limits<long>::max()) [[likely]] {
      count_up();
      next_ = n + 1;
    }
    return p + size;
  }

 private:
  [[gnu::noinline]] void write(long n) {
    size_ = static_cast<std::size_t>(write_int(text_, n) - text_);
    next_ = n;
  }
  void count_up() {
    std::size_t i = size_;
    while (i > 0 && text_[i - 1] == '9') text_[--i] = '0';
    if (i > 0) {
      ++text_[i - 1];
    } else {  // all nines: one digit more
      std::memmove(text_ + 1, text_, size_);
      text_[0] = '1';
      ++size_;
    }
  }

  // text_ holds the text of next_, size_ bytes.
  long next_ = 0;
  std::size_t size_ = 1;
  char text_[40] = {'0'};  // a number of up to 20 characters, and the 8 bytes a writer may store past it
};

// Writes rows into a buffer handed to the stream in large pieces. Each row
// first makes room for all it can write (row()), then writes unchecked
// through the pointer row() gives, and hands the end back to end_row().
class Buffered : public FrameSink {
 protected:
  explicit Buffered(std::ostream& out) : out_(out), buf_(kFlushAt + 4096) {}
  // Room for a row whose variable texts have `text_bytes` bytes in all.
  char* row(std::size_t text_bytes) {
    const std::size_t need = 1024 + journal_.size() + 6 * text_bytes;
    if (buf_.size() - n_ < need) flush();
    if (buf_.size() < need) buf_.resize(need);
    return buf_.data() + n_;
  }
  void end_row(char* p) {
    n_ = static_cast<std::size_t>(p - buf_.data());
    if (n_ >= kFlushAt) flush();
  }
  void flush() {
    out_.write(buf_.data(), static_cast<std::streamsize>(n_));
    n_ = 0;
  }
  void finish() override {
    flush();
    out_.flush();
  }
  // A line of text outside the rows (the CSV header).
  void put_line(std::string_view s) {
    char* p = row(s.size());
    p = put(p, s);
    end_row(p);
  }
  char* put_csv(char* p, std::string_view s) { return put_text(p, s, false, scratch_); }
  // A frame's status, mostly two characters that need no escaping.
  [[gnu::always_inline]] char* put_status(char* p, std::string_view s) {
    if (s.size() == 2 && kPlainByte[static_cast<unsigned char>(s[0])] && kPlainByte[static_cast<unsigned char>(s[1])])
        [[likely]] {
      std::memcpy(p, s.data(), 2);
      return p + 2;
    }
    return put_csv(p, s);
  }
  char* put_json(char* p, std::string_view s) { return put_text(p, s, true, scratch_); }

  std::ostream& out_;
  std::vector<char> buf_;
  std::size_t n_ = 0;
  std::string scratch_;
  std::string journal_;  // the journal's name as the format writes it
  // The text that starts every row of the journal (the name and what
  // surrounds it), copied as one block of kPrefixBlock bytes when it fits.
  void set_prefix(std::string_view s) {
    prefix_size_ = s.size();
    prefix_.assign(s);
    if (prefix_.size() < kPrefixBlock) prefix_.resize(kPrefixBlock);
  }
  [[gnu::always_inline]] char* put_prefix(char* p) const {
    if (prefix_size_ <= kPrefixBlock) [[likely]]
      std::memcpy(p, prefix_.data(), kPrefixBlock);
    else
      std::memcpy(p, prefix_.data(), prefix_size_);
    return p + prefix_size_;
  }
  static constexpr std::size_t kPrefixBlock = 64;
  std::string prefix_;
  std::size_t prefix_size_ = 0;
  FrameTexts texts_;
  LineNumberText line_numbers_;
};

// ---------------------------------------------------------------- CSV

constexpr std::string_view kCsvHeader =
    "journal,line,kind,journal_time,"
    "raw1,raw2,raw3,raw4,raw5,raw6,raw7,raw8,"
    "measure1,measure2,measure3,measure4,measure5,measure6,measure7,measure8,status,"
    "quality,utc_time,utc_seconds,latitude,longitude,satellites,hdop,altitude_m,elapsed_s,"
    "vertical_speed_m_s,utm_zone,utm_band,utm_easting,utm_northing,"
    "distance_start_m,distance_previous_m,distance_total_m,start_point,"
    "aprs_latitude,aprs_longitude,aprs_course_deg,aprs_speed_kn,aprs_altitude_ft,aprs_altitude_m";

// Columns after journal_time, by group.
constexpr int kTlmColumns = 17;
constexpr int kGgaColumns = 18;
constexpr int kAprsColumns = 6;

class CsvSink : public Buffered {
 public:
  // `kind_columns_only`: each row without the empty columns of the other
  // kinds (rows that go to a file or a table of their kind).
  explicit CsvSink(std::ostream& out, bool header = true, bool kind_columns_only = false)
      : Buffered(out), kind_columns_only_(kind_columns_only) {
    if (!header) return;
    put_line(kCsvHeader);
    put_line("\r\n");
  }
  void begin_journal(const JournalInfo& info) override {
    journal_.clear();
    append_csv_text(journal_, info.name);
    set_prefix(journal_ + ",");
  }
  void telemetry(const station::TelemetryRecord& t) override {
    const station::LineRecord& info = t.line;
    const TelemetryFrame& f = t.frame;
    texts_.start_frame(f);
    char* p = start(info, ",TLM,", f.status().size());
    p = texts_.raws(p, f);
    p = texts_.values(p, f);
    *p++ = ',';
    p = put_status(p, f.status());
    p = other_kinds(p, kGgaColumns + kAprsColumns);
    end(p);
  }
  void gga(const station::GgaRecord& f) override {
    const station::LineRecord& info = f.line;
    const NumberPair<2> times(f.time, f.fix.temps_ecoule);
    char* p = start(info, ",GGA,", f.fields.hdop.size());
    p = other_kinds(p, kTlmColumns);
    *p++ = ',';
    p = put_csv(p, std::string_view(&f.fields.q, 1));
    *p++ = ',';
    p = put_utc_time(p, f.fields);
    *p++ = ',';
    p = times.put_first(p);
    *p++ = ',';
    p = write_fixed<kDegreeDecimals>(p, f.signed_latitude);
    *p++ = ',';
    p = write_fixed<kDegreeDecimals>(p, f.signed_longitude);
    *p++ = ',';
    p = put(p, f.fields.sats);
    *p++ = ',';
    p = put_csv(p, f.fields.hdop);
    *p++ = ',';
    if (f.end == station::GgaEnd::Complete) p = write_fixed<kValueDecimals>(p, f.altitude);
    *p++ = ',';
    p = times.put_second(p);
    if (f.end == station::GgaEnd::Complete) {
      const NumberPair<1> utm(f.utm.easting, f.utm.northing);
      const NumberPair<kValueDecimals> steps(f.vitesse_verticale, f.distance_point_precedent);
      *p++ = ',';
      p = steps.put_first(p);
      *p++ = ',';
      p = write_int(p, f.utm.zone);
      *p++ = ',';
      *p++ = f.utm.band;
      *p++ = ',';
      p = utm.put_first(p);
      *p++ = ',';
      p = utm.put_second(p);
      *p++ = ',';
      p = write_fixed<kValueDecimals>(p, f.distance_du_point_de_depart);
      *p++ = ',';
      p = steps.put_second(p);
      *p++ = ',';
      p = write_fixed<kValueDecimals>(p, f.fix.distance_totale_parcourue);
    } else {
      p = put_commas(p, 8);  // the station stops before the steps that need the altitude
    }
    p = put(p, f.first_valid_fix() ? std::string_view(",1") : std::string_view(","));
    p = other_kinds(p, kAprsColumns);
    end(p);
  }
  void aprs(const station::AprsRecord& a) override {
    const station::LineRecord& info = a.line;
    char* p = start(info, ",APRS,", 0);
    p = other_kinds(p, kTlmColumns + kGgaColumns);
    *p++ = ',';
    if (a.latitude) p = write_fixed<kDegreeDecimals>(p, *a.latitude);
    *p++ = ',';
    if (a.longitude) p = write_fixed<kDegreeDecimals>(p, *a.longitude);
    *p++ = ',';
    p = write_int(p, a.report.course);
    *p++ = ',';
    p = write_int(p, a.report.speed);
    *p++ = ',';
    p = write_int(p, a.report.altitude_ft);
    *p++ = ',';
    p = write_fixed<kValueDecimals>(p, a.report.altitude_m);
    end(p);
  }

 private:
  // `kind` with the commas around it (",TLM,").
  [[gnu::always_inline]] char* start(const station::LineRecord& info, std::string_view kind, std::size_t text_bytes) {
    char* p = row(text_bytes);
    p = put_prefix(p);
    p = line_numbers_.put(p, info.session_line);
    p = put(p, kind);
    return put_time(p, info.journal_time);
  }
  void end(char* p) {
    p = put(p, "\r\n");
    end_row(p);
  }
  // The empty columns of `n` columns of the other kinds.
  char* other_kinds(char* p, int n) const { return kind_columns_only_ ? p : put_commas(p, n); }

  bool kind_columns_only_;
};

// Each kind's rows to a stream of its own, with the columns of their kind.
class KindRowSink : public FrameSink {
 public:
  KindRowSink(std::ostream& telemetry, std::ostream& gga, std::ostream& aprs)
      : tlm_(telemetry, false, true), gga_(gga, false, true), aprs_(aprs, false, true) {}
  void begin_journal(const JournalInfo& info) override {
    tlm_.begin_journal(info);
    gga_.begin_journal(info);
    aprs_.begin_journal(info);
  }
  void telemetry(const station::TelemetryRecord& r) override { tlm_.telemetry(r); }
  void gga(const station::GgaRecord& r) override { gga_.gga(r); }
  void aprs(const station::AprsRecord& r) override { aprs_.aprs(r); }
  void finish() override {
    for (FrameSink* k : {static_cast<FrameSink*>(&tlm_), static_cast<FrameSink*>(&gga_), static_cast<FrameSink*>(&aprs_)})
      k->finish();
  }

 private:
  CsvSink tlm_, gga_, aprs_;
};

// ---------------------------------------------------------------- JSON lines

class JsonlSink : public Buffered {
 public:
  explicit JsonlSink(std::ostream& out) : Buffered(out) {}
  void begin_journal(const JournalInfo& info) override {
    journal_.clear();
    vcl::append_json_string(journal_, info.name);
    set_prefix("{\"journal\":" + journal_ + ",\"line\":");
  }
  void telemetry(const station::TelemetryRecord& t) override {
    const station::LineRecord& info = t.line;
    const TelemetryFrame& f = t.frame;
    texts_.start_frame(f);
    char* p = start(info, ",\"kind\":\"TLM\"", f.status().size());
    // Each text starts with a comma: the first one's becomes the '['.
    p = put(p, ",\"raw\":");
    char* const raws = p;
    p = texts_.raws(p, f);
    *raws = '[';
    p = put(p, "],\"measures\":");
    char* const values = p;
    p = texts_.values(p, f);
    *values = '[';
    p = put(p, "],\"status\":");
    p = put_json(p, f.status());
    end(p);
  }
  void gga(const station::GgaRecord& f) override {
    const station::LineRecord& info = f.line;
    const NumberPair<2> times(f.time, f.fix.temps_ecoule);
    char* p = start(info, ",\"kind\":\"GGA\"", f.fields.hdop.size());
    p = put(p, ",\"quality\":");
    p = put_json(p, std::string_view(&f.fields.q, 1));
    p = put(p, ",\"utc_time\":\"");
    p = put_utc_time(p, f.fields);
    p = put(p, "\",\"utc_seconds\":");
    p = times.put_first(p);
    p = put(p, ",\"latitude\":");
    p = write_fixed<kDegreeDecimals>(p, f.signed_latitude);
    p = put(p, ",\"longitude\":");
    p = write_fixed<kDegreeDecimals>(p, f.signed_longitude);
    p = put(p, ",\"satellites\":");
    p = put_json(p, f.fields.sats);
    p = put(p, ",\"hdop\":");
    p = put_json(p, f.fields.hdop);
    p = put(p, ",\"elapsed_s\":");
    p = times.put_second(p);
    if (f.end == station::GgaEnd::Complete) {
      const NumberPair<1> utm(f.utm.easting, f.utm.northing);
      const NumberPair<kValueDecimals> steps(f.vitesse_verticale, f.distance_point_precedent);
      p = put(p, ",\"altitude_m\":");
      p = write_fixed<kValueDecimals>(p, f.altitude);
      p = put(p, ",\"vertical_speed_m_s\":");
      p = steps.put_first(p);
      p = put(p, ",\"utm_zone\":");
      p = write_int(p, f.utm.zone);
      p = put(p, ",\"utm_band\":");
      p = put_json(p, std::string_view(&f.utm.band, 1));
      p = put(p, ",\"utm_easting\":");
      p = utm.put_first(p);
      p = put(p, ",\"utm_northing\":");
      p = utm.put_second(p);
      p = put(p, ",\"distance_start_m\":");
      p = write_fixed<kValueDecimals>(p, f.distance_du_point_de_depart);
      p = put(p, ",\"distance_previous_m\":");
      p = steps.put_second(p);
      p = put(p, ",\"distance_total_m\":");
      p = write_fixed<kValueDecimals>(p, f.fix.distance_totale_parcourue);
    }
    if (f.first_valid_fix()) p = put(p, ",\"start_point\":true");
    end(p);
  }
  void aprs(const station::AprsRecord& a) override {
    const station::LineRecord& info = a.line;
    char* p = start(info, ",\"kind\":\"APRS\"", 0);
    if (a.latitude) {
      p = put(p, ",\"latitude\":");
      p = write_fixed<kDegreeDecimals>(p, *a.latitude);
    }
    if (a.longitude) {
      p = put(p, ",\"longitude\":");
      p = write_fixed<kDegreeDecimals>(p, *a.longitude);
    }
    p = put(p, ",\"course_deg\":");
    p = write_int(p, a.report.course);
    p = put(p, ",\"speed_kn\":");
    p = write_int(p, a.report.speed);
    p = put(p, ",\"altitude_ft\":");
    p = write_int(p, a.report.altitude_ft);
    p = put(p, ",\"altitude_m\":");
    p = write_fixed<kValueDecimals>(p, a.report.altitude_m);
    end(p);
  }

 private:
  // `kind` as its member (",\"kind\":\"TLM\"").
  [[gnu::always_inline]] char* start(const station::LineRecord& info, std::string_view kind, std::size_t text_bytes) {
    char* p = row(text_bytes);
    p = put_prefix(p);
    p = line_numbers_.put(p, info.session_line);
    p = put(p, kind);
    if (!info.journal_time.empty()) {
      p = put(p, ",\"journal_time\":\"");
      p = put_time(p, info.journal_time);
      *p++ = '"';
    }
    return p;
  }
  void end(char* p) {
    p = put(p, "}\n");
    end_row(p);
  }
};

// ---------------------------------------------------------------- tracks

// The UTC time of each fix: the journal's date plus the time of day of its
// first fix, then each carried past midnight from the one before.
class FixClock {
 public:
  void start(std::int64_t utc_day) {
    day_ = static_cast<double>(utc_day) * station::kSecondsPerDay;
    previous_.reset();
  }
  double time_of(double seconds_of_day) {
    if (previous_) day_ = station::midnight_offset(seconds_of_day, *previous_);
    previous_ = day_ + seconds_of_day;
    return *previous_;
  }
  double day_start() const { return day_; }

 private:
  double day_ = 0;  // seconds since 1970 at the start of the last fix's day
  std::optional<double> previous_;
};

track::TrackPoint track_point(const station::GgaRecord& f, FixClock& clock) {
  return track::TrackPoint{f.signed_latitude, f.signed_longitude, f.known_altitude(), clock.time_of(f.time)};
}

class GpxSink : public FrameSink {
 public:
  explicit GpxSink(std::ostream& out, PredictionMarks marks = {})
      : gpx_(out, "vorn-decode", "VORN", static_cast<bool>(marks)), marks_(std::move(marks)) {}
  void begin_journal(const JournalInfo& info) override {
    gpx_.end_segment();
    clock_.start(info.utc_day);
  }
  void gga(const station::GgaRecord& f) override { gpx_.point(track_point(f, clock_)); }
  void end_journal() override { gpx_.end_segment(); }
  bool needs_projection() const override { return false; }  // positions, times and altitudes only
  void finish() override {
    if (marks_) track::add_prediction(gpx_, marks_(clock_.day_start()));
    marks_ = nullptr;
    gpx_.finish();
  }

 private:
  track::GpxWriter gpx_;
  FixClock clock_;
  PredictionMarks marks_;
};

class KmlSink : public FrameSink {
 public:
  explicit KmlSink(std::ostream& out, PredictionMarks marks = {}) : kml_(out, "VORN"), marks_(std::move(marks)) {}
  void begin_journal(const JournalInfo& info) override {
    kml_.end_line();
    kml_.set_next_line_name(info.name);
    journal_ = info.name;
    clock_.start(info.utc_day);
    start_.reset();
  }
  void gga(const station::GgaRecord& f) override {
    kml_.point(track_point(f, clock_));
    if (f.first_valid_fix()) {
      start_ = track::Placemark{vcl::ansi(u8"Départ ") + journal_, {}, f.signed_latitude, f.signed_longitude,
                                f.known_altitude()};
    }
  }
  void aprs(const station::AprsRecord& p) override {
    const station::LineRecord& info = p.line;
    if (!p.latitude || !p.longitude) return;
    const AprsReport& r = p.report;
    std::string description = "cap " + std::to_string(r.course) + ", vitesse " + std::to_string(r.speed) +
                              " noeuds, altitude " + std::to_string(r.altitude_ft) + " pieds";
    if (!info.journal_time.empty()) description = std::string(info.journal_time) + " " + description;
    kml_.placemark(track::Placemark{"APRS " + std::to_string(p.nb_trames_APRS), std::move(description),
                                    *p.latitude, *p.longitude, r.altitude_m});
  }
  void end_journal() override {
    kml_.end_line();
    if (start_) kml_.placemark(*start_);
    start_.reset();
  }
  bool needs_projection() const override { return false; }  // positions and altitudes only
  void finish() override {
    if (marks_) track::add_prediction(kml_, marks_(clock_.day_start()));
    marks_ = nullptr;
    kml_.finish();
  }

 private:
  track::KmlWriter kml_;
  PredictionMarks marks_;
  std::string journal_;
  FixClock clock_;
  std::optional<track::Placemark> start_;
};

}  // namespace

std::optional<Format> parse_format(std::string_view name) {
  if (name == "csv") return Format::Csv;
  if (name == "jsonl") return Format::Jsonl;
  if (name == "gpx") return Format::Gpx;
  if (name == "kml") return Format::Kml;
  return std::nullopt;
}

std::string_view csv_header() { return kCsvHeader; }

std::unique_ptr<FrameSink> make_sink(Format format, std::ostream& out) {
  switch (format) {
    case Format::Csv: return std::make_unique<CsvSink>(out);
    case Format::Jsonl: return std::make_unique<JsonlSink>(out);
    case Format::Gpx: return std::make_unique<GpxSink>(out);
    case Format::Kml: return std::make_unique<KmlSink>(out);
  }
  return nullptr;
}

std::unique_ptr<FrameSink> make_row_sink(Format format, std::ostream& out) {
  switch (format) {
    case Format::Csv: return std::make_unique<CsvSink>(out, false);
    case Format::Jsonl: return std::make_unique<JsonlSink>(out);
    case Format::Gpx:
    case Format::Kml: break;
  }
  return nullptr;
}

std::unique_ptr<FrameSink> make_kind_row_sink(std::ostream& telemetry, std::ostream& gga, std::ostream& aprs) {
  return std::make_unique<KindRowSink>(telemetry, gga, aprs);
}

std::unique_ptr<FrameSink> make_track_sink_with_prediction(Format format, std::ostream& out, PredictionMarks marks) {
  switch (format) {
    case Format::Gpx: return std::make_unique<GpxSink>(out, std::move(marks));
    case Format::Kml: return std::make_unique<KmlSink>(out, std::move(marks));
    default: return nullptr;
  }
}

void append_number(std::string& out, double v, int decimals) {
  char buf[64];  // the text and the bytes a writer may store past it
  out.append(buf, write_number(buf, v, decimals));
}

void append_number_pair(std::string& out, double a, double b, int decimals) {
  char buf[128];
  char* p = buf;
  const auto both = [&](auto pair) {
    p = pair.put_first(p);
    *p++ = ',';
    p = pair.put_second(p);
  };
  switch (decimals) {
    case 0: both(NumberPair<0>(a, b)); break;
    case 1: both(NumberPair<1>(a, b)); break;
    case 2: both(NumberPair<2>(a, b)); break;
    case 3: both(NumberPair<3>(a, b)); break;
    case 4: both(NumberPair<4>(a, b)); break;
    case 5: both(NumberPair<5>(a, b)); break;
    case 6: both(NumberPair<6>(a, b)); break;
    default: both(NumberPair<7>(a, b)); break;
  }
  out.append(buf, p);
}

}  // namespace vorn::decode
