#include "decoders/telemetry.h"

#include <cstddef>

#include "platform/vcl/text/ansi_string.h"
#include "platform/vcl/text/number_text.h"

namespace vorn {
namespace {

constexpr double kCountsFactor = 4.883;  // first factor of every measure

struct Conversion {
  double factor;    // applied after kCountsFactor
  double constant;  // added last
};

// A factor of 1 and a constant of 0 leave r x 4.883 unchanged bit for bit.
constexpr std::array<Conversion, kTelemetryMeasures> kConversions{{
    {0.32, 90.0},
    {0.085, -231.0},
    {0.085, -228.8},
    {1.0, 0.0},
    {0.085, -230.0},
    {1.0, 0.0},
    {1.0, 0.0},
    {5.64, 0.0},
}};

constexpr int kStatusOffset = 44;

}  // namespace

double measure_value(int measure, int r) noexcept {
  const Conversion& c = kConversions[static_cast<std::size_t>(measure - 1)];
  return r * kCountsFactor * c.factor + c.constant;
}

std::optional<TelemetryFrame> decode_telemetry(std::string_view trame, int debut_TLM) noexcept {
  if (debut_TLM < 1) return std::nullopt;
  const std::ptrdiff_t start = debut_TLM;  // 1-based position of offset 0
  TelemetryFrame f;
  for (int i = 1; i <= kTelemetryMeasures; ++i) {
    int r = 0;
    for (int j = 0; j < 3; ++j) {
      int c = vcl::char_at(trame, start + 5 * i + j);
      if (!vcl::is_upper_hex(c)) return std::nullopt;  // kNoChar fails too
      r = r * 16 + vcl::hex_value(c);
    }
    f.raw[static_cast<std::size_t>(i - 1)] = r;
  }
  for (int k = 0; k < 2; ++k) {
    int c = vcl::char_at(trame, start + kStatusOffset + k);
    if (c == vcl::kNoChar) break;
    f.status_chars[static_cast<std::size_t>(f.status_length++)] = static_cast<char>(c);
  }
  for (int i = 1; i <= kTelemetryMeasures; ++i) {
    auto k = static_cast<std::size_t>(i - 1);
    f.value[k] = measure_value(i, f.raw[k]);
  }
  return f;
}

std::string measure_text(int measure, double value) {
  return vcl::fixed_text(value, 1, measure == kTelemetryMeasures ? 0 : 5);
}

std::string measure_label_text(int measure, const TelemetryFrame& f) {
  return vcl::int_text(measure) + ": " + measure_text(measure, f.value[static_cast<std::size_t>(measure - 1)]);
}

std::string measure_summary_text(std::string_view name, int measure, const TelemetryFrame& f) {
  std::string s(name);
  s += ": ";
  s += measure_text(measure, f.value[static_cast<std::size_t>(measure - 1)]);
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
