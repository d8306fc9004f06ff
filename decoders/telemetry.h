#pragma once
// The board's telemetry frame.
//
// Offsets count from the first brace of "{{" (offset 0). The frame carries
// eight measures, measure i (1..8) as three upper-case hexadecimal digits at
// offsets 5i to 5i + 2, most significant first, and two status characters at
// offsets 44 and 45. Everything else in the frame is not examined.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

inline constexpr int kTelemetryMeasures = 8;  // measures carried by a frame

struct TelemetryFrame {
  // Raw value of measure i at index i - 1, 0 to 4095.
  std::array<int, kTelemetryMeasures> raw{};
  // Physical value of measure i at index i - 1 (measure_value of its raw value).
  std::array<double, kTelemetryMeasures> value{};
  // The status characters at offsets 44 and 45 that lie within the line.
  std::array<char, 2> status_chars{};
  int status_length = 0;  // 0, 1 or 2

  std::string_view status() const noexcept {
    return {status_chars.data(), static_cast<std::size_t>(status_length)};
  }
};

// Decodes the frame whose "{{" starts at 1-based position debut_TLM of
// trame. Nothing when one of the 24 digit positions lies outside the line or
// holds anything but '0'-'9' or 'A'-'F'. Allocates nothing.
std::optional<TelemetryFrame> decode_telemetry(std::string_view trame, int debut_TLM) noexcept;
// The same into `f`, for a caller that keeps a frame to decode into: true
// when the frame decoded, and then every field of f is set; false leaves f
// with nothing to read.
bool decode_telemetry(std::string_view trame, int debut_TLM, TelemetryFrame& f) noexcept;

// Physical value of measure (1..8) for raw value r, the factors applied in
// this order: r x 4.883 first, then the measure's factor, then its constant.
//   1: r x 4.883 x 0.32 + 90      5: r x 4.883 x 0.085 - 230
//   2: r x 4.883 x 0.085 - 231    6: r x 4.883
//   3: r x 4.883 x 0.085 - 228.8  7: r x 4.883
//   4: r x 4.883                  8: r x 4.883 x 5.64
inline double measure_value(int measure, int r) noexcept;

// Text of a physical value of measure (1..8): one decimal, a point, rounded
// half away from zero, filled on the left with blanks to 5 characters;
// measure 8 is never filled.
std::string measure_text(int measure, double value);

// The measure texts of a frame, measure i at index i - 1.
std::array<std::string, kTelemetryMeasures> measure_texts(const TelemetryFrame& f);

// Texts of the window's controls for one frame, measure in 1..8, text its
// measure text:
// the group box label, "1: " followed by the measure text;
std::string measure_label_text(int measure, std::string_view text);
// the summary label, the measure's name, ": " and the measure text;
std::string measure_summary_text(std::string_view name, std::string_view text);
// the status label, "status = " followed by the status characters;
std::string telemetry_status_text(const TelemetryFrame& f);
// the counter label, "Nb trames TLM: " followed by nb_trames_TLM.
std::string telemetry_count_text(int nb_trames_TLM);

// The y value of measure chart `series` (1..16) for this frame: the physical
// value of measures 1 to 8; nothing for charts 9 to 16, which the frame does
// not feed (they get an empty point).
std::optional<double> series_value(const TelemetryFrame& f, int series) noexcept;

namespace telemetry_detail {

inline constexpr double kCountsFactor = 4.883;  // first factor of every measure

struct Conversion {
  double factor;    // applied after kCountsFactor
  double constant;  // added last
};

// A factor of 1 and a constant of 0 leave r x 4.883 unchanged bit for bit.
inline constexpr std::array<Conversion, kTelemetryMeasures> kConversions{{
    {0.32, 90.0},
    {0.085, -231.0},
    {0.085, -228.8},
    {1.0, 0.0},
    {0.085, -230.0},
    {1.0, 0.0},
    {1.0, 0.0},
    {5.64, 0.0},
}};

}  // namespace telemetry_detail

// Inline: the decoder and the writers of its values call it for every measure.
inline double measure_value(int measure, int r) noexcept {
  const telemetry_detail::Conversion& c = telemetry_detail::kConversions[static_cast<std::size_t>(measure - 1)];
  return r * telemetry_detail::kCountsFactor * c.factor + c.constant;
}

}  // namespace vorn
