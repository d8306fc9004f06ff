#include "decoders/telemetry.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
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

#if defined(__SSE2__)
// The 38 bytes from offset 5 to offset 42 in three blocks of sixteen (the
// last overlapping the second, so as not to read past offset 42): every byte
// checked against '0'-'9' and 'A'-'F' at once (a byte from 0x80 on is
// negative to the signed compares, so no digit) and turned into its value,
// then each measure's three values put together.
bool raw_values_in_blocks(const char* frame, RawValues& raw) {
  static constexpr std::size_t kAt[3] = {5, 21, 27};
  // The digit positions of each block: offsets 5-7, 10-12, 15-17, 20;
  // 21-22, 25-27, 30-32, 35-36; 27, 30-32, 35-37, 40-42.
  static constexpr unsigned kDigits[3] = {0b1001110011100111, 0b1100111001110011, 0b1110011100111001};
  alignas(16) unsigned char value[48];  // value[k]: the value of the byte at offset 5 + k
  bool ok = true;
#pragma GCC unroll 3
  for (std::size_t b = 0; b < 3; ++b) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + kAt[b]));
    const __m128i digit =
        _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(x, _mm_set1_epi8('9' + 1)));
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('A' - 1)), _mm_cmplt_epi8(x, _mm_set1_epi8('F' + 1)));
    const auto hex = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
    ok &= (hex & kDigits[b]) == kDigits[b];
    const __m128i v = _mm_add_epi8(_mm_and_si128(x, _mm_set1_epi8(0x0F)), _mm_and_si128(letter, _mm_set1_epi8(9)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(value + (kAt[b] - 5)), v);
  }
  // A measure's three values a, b, c (below 16) in the low bytes of a word,
  // a + b x 2^8 + c x 2^16, times 1 + 2^12 + 2^24: a x 2^24 + b x 2^20 +
  // c x 2^16 among the other products, none of them overlapping, so that
  // bits 16 to 27 hold a x 2^8 + b x 2^4 + c.
#pragma GCC unroll 8
  for (std::size_t i = 1; i <= kTelemetryMeasures; ++i) {
    std::uint32_t w;
    std::memcpy(&w, value + 5 * i - 5, 4);
    const std::uint64_t abc = w & 0x00FFFFFFu;
    raw[i - 1] = static_cast<int>((abc * 0x1001001u) >> 16 & 0xFFF);
  }
  return ok;
}
#endif

constexpr std::size_t kLastDigitOffset = 42;  // last digit of measure 8
constexpr std::size_t kStatusOffset = 44;

// The physical values of the raw values, measure_value of each.
void measure_values(TelemetryFrame& f) {
#if defined(__SSE2__)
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
#if defined(__SSE2__)
  if (!raw_values_in_blocks(frame.data(), f.raw)) return false;
#else
  if (!raw_values_by_bytes(frame.data(), f.raw)) return false;
#endif
  // The status characters that the line reaches.
  const std::size_t after = frame.size() - kStatusOffset;  // frame.size() > kLastDigitOffset
  f.status_length = frame.size() <= kStatusOffset ? 0 : after >= 2 ? 2 : 1;
  f.status_chars = {};
  for (std::size_t k = 0; k < static_cast<std::size_t>(f.status_length); ++k) f.status_chars[k] = frame[kStatusOffset + k];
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
