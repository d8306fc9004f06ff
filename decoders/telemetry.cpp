#include "decoders/telemetry.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The high bit of each of the three low bytes of a word.
constexpr std::uint32_t kDigitBytes = 0x808080;

// For each of the three low bytes of x, its high bit set when the byte is an
// upper-case hexadecimal digit. A byte below 0x80 plus (0x80 - lo) reaches
// 0x80 from lo on, and plus (0x7F - hi) passes it above hi, without a carry
// into the next byte; a byte from 0x80 on is no digit.
constexpr std::uint32_t upper_hex_bytes(std::uint32_t x) {
  const std::uint32_t t = x & 0x7F7F7F;
  const std::uint32_t digit = (t + 0x505050) & ~(t + 0x464646);   // '0' 0x30 to '9' 0x39
  const std::uint32_t letter = (t + 0x3F3F3F) & ~(t + 0x393939);  // 'A' 0x41 to 'F' 0x46
  return (digit | letter) & ~x & kDigitBytes;
}
static_assert(upper_hex_bytes(0x394130) == kDigitBytes && upper_hex_bytes(0x2F4746) == 0x000080 &&
              upper_hex_bytes(0xB03A40) == 0);

constexpr std::size_t kLastDigitOffset = 42;  // last digit of measure 8
constexpr std::size_t kStatusOffset = 44;

}  // namespace

std::optional<TelemetryFrame> decode_telemetry(std::string_view trame, int debut_TLM) noexcept {
  if (debut_TLM < 1) return std::nullopt;
  // The frame from offset 0 on; it must reach offset 42, the last digit of
  // measure 8.
  const auto start = static_cast<std::size_t>(debut_TLM - 1);
  if (trame.size() < start + kLastDigitOffset + 1) return std::nullopt;
  const std::string_view frame = trame.substr(start);
  TelemetryFrame f;
  if constexpr (std::endian::native == std::endian::little) {
    // The three digits of a measure at once, as the three high bytes of the
    // 32-bit word that ends with them (the frame need not reach past its
    // last digit): each byte checked against the two ranges '0'-'9' and
    // 'A'-'F' and turned into its value in the same word.
    std::uint32_t bad = 0;  // not 0 once any digit position holds something else
#pragma GCC unroll 8
    for (std::size_t i = 1; i <= kTelemetryMeasures; ++i) {
      std::uint32_t w;
      std::memcpy(&w, frame.data() + 5 * i - 1, 4);
      const std::uint32_t x = w >> 8;  // the digits, the first in the lowest byte
      bad |= kDigitBytes & ~upper_hex_bytes(x);
      const std::uint32_t v = (x & 0x0F0F0F) + ((x >> 6) & 0x010101) * 9;  // 'A' (0x41) gives 1 + 9
      f.raw[i - 1] = static_cast<int>((v & 0xF) << 8 | ((v >> 8) & 0xF) << 4 | ((v >> 16) & 0xF));
    }
    if (bad != 0) return std::nullopt;
  } else {
    int bad = 0;  // negative once any digit position holds something else
    for (std::size_t i = 1; i <= kTelemetryMeasures; ++i) {
      int r = 0;
      for (std::size_t j = 0; j < 3; ++j) {
        int v = kHexDigit[static_cast<unsigned char>(frame[5 * i + j])];
        bad |= v;
        r = r * 16 + v;
      }
      f.raw[i - 1] = r;
    }
    if (bad < 0) return std::nullopt;
  }
  // The status characters that the line reaches.
  for (std::size_t k = kStatusOffset; k < kStatusOffset + 2 && k < frame.size(); ++k) {
    f.status_chars[static_cast<std::size_t>(f.status_length++)] = frame[k];
  }
#pragma GCC unroll 8
  for (int i = 1; i <= kTelemetryMeasures; ++i) {
    auto k = static_cast<std::size_t>(i - 1);
    f.value[k] = measure_value(i, f.raw[k]);
  }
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
