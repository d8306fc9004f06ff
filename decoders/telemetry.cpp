#include "decoders/telemetry.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/simd.h"
#if VORN_SSE2()
#include <emmintrin.h>
#endif

#include "text/ansi_string.h"
#include "text/number_text.h"

namespace vorn {
namespace {

// Value of an upper-case hexadecimal digit ('0'-'9', 'A'-'F'), -1 for every
// other byte.
constexpr std::array<signed char, 256> kHexDigit = [] {
  std::array<signed char, 256> t{};
  for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = static_cast<signed char>(vcl::is_upper_hex(b) ? vcl::hex_value(b) : -1);
  return t;
}();

using RawValues = std::array<int, kTelemetryMeasures>;

// The raw values of the frame that starts at `frame` (which reaches offset
// 42), each measure's three digits at offsets 5i to 5i + 2; false when one of
// them is not an upper-case hexadecimal digit: byte by byte, or all of them
// in blocks where the processor has them.

[[maybe_unused]] bool raw_values_by_bytes(const char* frame, RawValues& raw) {
  int bad = 0;  // negative once any digit position holds something else
  for (std::size_t i = 1; i <= kTelemetryMeasures; ++i) {
    int r = 0;
    for (std::size_t j = 0; j < 3; ++j) {
      const int v = kHexDigit[static_cast<unsigned char>(frame[5 * i + j])];
      bad |= v;
      r = r * 16 + v;
    }
    raw[i - 1] = r;
  }
  return bad >= 0;
}

#if VORN_SSE2()
// The frame's 24 digits (offsets 5 to 42) in three blocks of sixteen bytes,
// each holding whole measures: offsets 5 to 20 (measures 1 to 3), 20 to 35
// (4 to 6) and 27 to 42 (7 and 8, so as not to read past offset 42). In a
// block, every byte is checked against '0'-'9' and 'A'-'F' at once and
// turned into its value v; then every position j of the block gets, in a 16-bit
// lane, v[j] x 256 + v[j + 1] x 16 + v[j + 2], of which the lanes where a
// measure starts are its raw value. Everything stays in registers: values
// stored as blocks and read back as words at other places would wait for
// the stores.
struct Block {
  std::size_t at;         // offset of the block in the frame
  unsigned digits;        // the digit positions of the block's measures
};
inline constexpr Block kBlocks[3] = {{5, 0b0001110011100111}, {20, 0b0001110011100111}, {27, 0b1110011100000000}};

// The block's byte values, and whether its measures' positions all hold
// upper-case hexadecimal digits.
template <std::size_t B>
[[gnu::always_inline]] inline __m128i block_values(const char* frame, bool& ok) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + kBlocks[B].at));
  // A range in one signed compare: the range's first byte moved to -128,
  // so that its bytes, and only they, fall below -128 + its size.
  const auto in_range = [x](char first, int size) {
    const __m128i moved = _mm_add_epi8(x, _mm_set1_epi8(static_cast<char>(0x80 - first)));
    return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + size)));
  };
  const __m128i digit = in_range('0', 10);
  const __m128i letter = in_range('A', 6);
  const auto hex = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
  ok &= (hex & kBlocks[B].digits) == kBlocks[B].digits;
  return _mm_add_epi8(_mm_and_si128(x, _mm_set1_epi8(0x0F)), _mm_and_si128(letter, _mm_set1_epi8(9)));
}

// The three-digit numbers starting at positions 0 to 7 (low) and 8 to 15
// (high) of a block of digit values (below 16: shifting a 16-bit lane by 4
// shifts each of its bytes), one in each 16-bit lane. Lanes of positions
// that hold no measure, or that reach past the block, carry what they may.
struct Numbers {
  __m128i low, high;
};
[[gnu::always_inline]] inline Numbers block_numbers(__m128i v) {
  const __m128i two = _mm_or_si128(_mm_slli_epi16(v, 4), _mm_srli_si128(v, 1));  // v[j] x 16 + v[j + 1]
  const __m128i after = _mm_srli_si128(two, 1);                                     // v[j + 1] x 16 + v[j + 2]
  return {_mm_unpacklo_epi8(after, v), _mm_unpackhi_epi8(after, v)};
}

bool raw_values_in_blocks(const char* frame, RawValues& raw) {
  bool ok = true;
  const Numbers a = block_numbers(block_values<0>(frame, ok));  // measures 1-3 at 0, 5, 10
  const Numbers b = block_numbers(block_values<1>(frame, ok));  // measures 4-6 at 0, 5, 10
  const Numbers c = block_numbers(block_values<2>(frame, ok));  // measures 7-8 at 8, 13
  raw[0] = _mm_extract_epi16(a.low, 0);
  raw[1] = _mm_extract_epi16(a.low, 5);
  raw[2] = _mm_extract_epi16(a.high, 2);
  raw[3] = _mm_extract_epi16(b.low, 0);
  raw[4] = _mm_extract_epi16(b.low, 5);
  raw[5] = _mm_extract_epi16(b.high, 2);
  raw[6] = _mm_extract_epi16(c.high, 0);
  raw[7] = _mm_extract_epi16(c.high, 5);
  return ok;
}
#endif

constexpr std::size_t kLastDigitOffset = 42;  // last digit of measure 8
constexpr std::size_t kStatusOffset = 44;

// The physical values of the raw values, measure_value of each.
void measure_values(TelemetryFrame& f) {
#if VORN_SSE2()
  // Two measures at a time, with the very operations of measure_value in
  // its order (r x 4.883, times the factor, plus the constant), so each
  // lane's value is the same double; a factor of 1 and a constant of 0 leave
  // the product unchanged, as they do there.
  using telemetry_detail::kConversions;
#pragma GCC unroll 4
  for (std::size_t k = 0; k < kTelemetryMeasures; k += 2) {
    const __m128i r = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.raw.data() + k));
    const __m128d counts = _mm_mul_pd(_mm_cvtepi32_pd(r), _mm_set1_pd(telemetry_detail::kCountsFactor));
    const __m128d scaled = _mm_mul_pd(counts, _mm_set_pd(kConversions[k + 1].factor, kConversions[k].factor));
    _mm_storeu_pd(f.value.data() + k, _mm_add_pd(scaled, _mm_set_pd(kConversions[k + 1].constant, kConversions[k].constant)));
  }
#else
  for (int i = 1; i <= kTelemetryMeasures; ++i) {
    auto k = static_cast<std::size_t>(i - 1);
    f.value[k] = measure_value(i, f.raw[k]);
  }
#endif
}

}  // namespace

bool decode_telemetry(std::string_view trame, int debut_TLM, TelemetryFrame& f) noexcept {
  if (debut_TLM < 1) return false;
  // The frame from offset 0 on; it must reach offset 42, the last digit of
  // measure 8.
  const auto start = static_cast<std::size_t>(debut_TLM - 1);
  if (trame.size() < start + kLastDigitOffset + 1) return false;
  const std::string_view frame = trame.substr(start);
#if VORN_SSE2()
  if (!raw_values_in_blocks(frame.data(), f.raw)) return false;
#else
  if (!raw_values_by_bytes(frame.data(), f.raw)) return false;
#endif
  // The status characters that the line reaches.
  const std::size_t after = frame.size() - kStatusOffset;  // frame.size() > kLastDigitOffset
  const int status_length = frame.size() <= kStatusOffset ? 0 : after >= 2 ? 2 : 1;
  f.status_length = status_length;
  f.status_chars = {status_length >= 1 ? frame[kStatusOffset] : '\0', status_length == 2 ? frame[kStatusOffset + 1] : '\0'};
  measure_values(f);
  return true;
}

std::optional<TelemetryFrame> decode_telemetry(std::string_view trame, int debut_TLM) noexcept {
  TelemetryFrame f;
  if (!decode_telemetry(trame, debut_TLM, f)) return std::nullopt;
  return f;
}

std::string measure_text(int measure, double value) {
  return vcl::fixed_text(value, 1, measure == kTelemetryMeasures ? 0 : 5);
}

std::array<std::string, kTelemetryMeasures> measure_texts(const TelemetryFrame& f) {
  std::array<std::string, kTelemetryMeasures> texts;
  for (int i = 1; i <= kTelemetryMeasures; ++i) {
    auto k = static_cast<std::size_t>(i - 1);
    texts[k] = measure_text(i, f.value[k]);
  }
  return texts;
}

std::string measure_label_text(int measure, std::string_view text) {
  std::string s = vcl::int_text(measure);
  s += ": ";
  s += text;
  return s;
}

std::string measure_summary_text(std::string_view name, std::string_view text) {
  std::string s;
  s.reserve(name.size() + 2 + text.size());
  s += name;
  s += ": ";
  s += text;
  return s;
}

std::string telemetry_status_text(const TelemetryFrame& f) {
  std::string s = "status = ";
  s.append(f.status());
  return s;
}

std::string telemetry_count_text(int nb_trames_TLM) { return "Nb trames TLM: " + vcl::int_text(nb_trames_TLM); }

std::optional<double> series_value(const TelemetryFrame& f, int series) noexcept {
  if (series < 1 || series > kTelemetryMeasures) return std::nullopt;
  return f.value[static_cast<std::size_t>(series - 1)];
}

}  // namespace vorn
