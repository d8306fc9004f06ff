#include "decoders/telemetry.h"

#include <cstddef>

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
  int bad = 0;  // negative once any digit position holds something else
#pragma GCC unroll 8
  for (std::size_t i = 1; i <= kTelemetryMeasures; ++i) {
    int r = 0;
#pragma GCC unroll 3
    for (std::size_t j = 0; j < 3; ++j) {
      int v = kHexDigit[static_cast<unsigned char>(frame[5 * i + j])];
      bad |= v;
      r = r * 16 + v;
    }
    f.raw[i - 1] = r;
  }
  if (bad < 0) return std::nullopt;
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
