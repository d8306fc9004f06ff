// Per-frame cost of the telemetry and APRS decoders, and of the texts the
// window writes for one frame.
#include <benchmark/benchmark.h>

#include <string>

#include "decoders/aprs.h"
#include "decoders/telemetry.h"

namespace {

// A journal line: time stamp, then a frame with eight different fields.
const std::string kTelemetryLine = "12:34:56 {{abc123xyABCxy7FFxy800xy09FxyE00xy0D0xyC0BzOK";
// Columns count from 1: the time stamp and its space fill columns 1 to 9, so the frame's first
// brace is column 10, index 9 of the string.
constexpr int kTelemetryStart = 10;
const std::string kAprsLine = "12:34:56 !4512.34N/00123.45EO045/012/A=001234 ballon";
constexpr int kAprsStart = 10;

void BM_decode_telemetry(benchmark::State& state) {
  for (auto _ : state) {
    std::string_view line = kTelemetryLine;
    // Makes the compiler assume the view may have changed, so it can't work out the decoding of a
    // constant line once and reuse it in each iteration.
    benchmark::DoNotOptimize(line);
    auto f = vorn::decode_telemetry(line, kTelemetryStart);
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_decode_telemetry);

// A frame dropped at its last field costs nearly a whole validation.
void BM_decode_telemetry_rejected(benchmark::State& state) {
  std::string bad = kTelemetryLine;
  // Turns the start column into an index from 0: 10 - 1 + 42 = 51, the last digit of the eighth
  // field. "C0B" becomes "C0b", and everything before it stays as in the good line. Changing
  // kTelemetryLine means working out this offset again.
  bad[kTelemetryStart - 1 + 42] = 'b';
  for (auto _ : state) {
    std::string_view line = bad;
    benchmark::DoNotOptimize(line);
    auto f = vorn::decode_telemetry(line, kTelemetryStart);
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_decode_telemetry_rejected);

void BM_telemetry_texts(benchmark::State& state) {
  // Decoded once, outside the timed loop, so only the texts are measured. The result is
  // dereferenced untested: kTelemetryLine must remain a frame that the decoder accepts.
  auto f = *vorn::decode_telemetry(kTelemetryLine, kTelemetryStart);
  const std::string name = "Pression MPX2100";
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorn::telemetry_status_text(f));
    auto texts = vorn::measure_texts(f);
    // Measures are numbered from 1 for the label, while the array of texts starts at 0.
    for (int i = 1; i <= vorn::kTelemetryMeasures; ++i) {
      const auto& text = texts[static_cast<std::size_t>(i - 1)];
      benchmark::DoNotOptimize(vorn::measure_label_text(i, text));
      benchmark::DoNotOptimize(vorn::measure_summary_text(name, text));
    }
    benchmark::DoNotOptimize(vorn::telemetry_count_text(12345));
  }
}
BENCHMARK(BM_telemetry_texts);

void BM_decode_aprs(benchmark::State& state) {
  for (auto _ : state) {
    std::string_view line = kAprsLine;
    benchmark::DoNotOptimize(line);
    auto r = vorn::decode_aprs(line, kAprsStart);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_decode_aprs);

void BM_aprs_texts(benchmark::State& state) {
  // Also decoded ahead of the loop; the result goes to the text functions as it is, with no
  // dereference.
  auto r = vorn::decode_aprs(kAprsLine, kAprsStart);
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorn::aprs_latitude_text(r));
    benchmark::DoNotOptimize(vorn::aprs_validity_text(r));
    benchmark::DoNotOptimize(vorn::aprs_longitude_text(r));
    benchmark::DoNotOptimize(vorn::aprs_course_text(r));
    benchmark::DoNotOptimize(vorn::aprs_route_text(r));
    benchmark::DoNotOptimize(vorn::aprs_speed_text(r));
    benchmark::DoNotOptimize(vorn::aprs_altitude_ft_text(r));
    benchmark::DoNotOptimize(vorn::aprs_altitude_m_text(r));
    benchmark::DoNotOptimize(vorn::aprs_count_text(12345));
    benchmark::DoNotOptimize(vorn::aprs_horizontal_speed_text(r));
  }
}
BENCHMARK(BM_aprs_texts);

}  // namespace
