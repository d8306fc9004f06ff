// The KISS link's throughput on a flight's mix of frames, as a software TNC
// hands them over (FEND, type byte, frame, FEND for each): GGA sentences and
// telemetry frames from the tracker, APRS reports through one or two
// digipeaters (some repeated), infos ending with CR, bytes that need escaping,
// and one bad frame in a hundred. Fed in blocks of 2 048 bytes, the serial
// component's largest read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kiss/kiss.h"

namespace {

using namespace vorn::kiss;

std::string frame(std::string_view src, const std::vector<std::string>& path, std::string_view info) {
  std::string out, error;
  if (!encode_ui_frame(src, "APRS", path, info, 0, out, error)) std::abort();
  return out;
}

// The last digipeater of the path marked as having repeated the frame: its
// SSID byte is the last one before control and PID, unescaped here.
std::string repeated(std::string kiss) {
  const std::size_t ssid = kiss.find("\x03\xF0") - 1;
  kiss[ssid] = char(static_cast<unsigned char>(kiss[ssid]) | 0x80);
  return kiss;
}

const std::string& flight_stream() {
  static const std::string stream = [] {
    std::string s;
    char info[160];
    for (int i = 0; s.size() < (8u << 20); ++i) {
      const int t = 101530 + i;
      std::snprintf(info, sizeof info, "$GPGGA,%06d.00,4851.%04d,N,00221.%04d,E,1,08,1.1,%d.%d,M,47.3,M,,*65\r",
                    t, 2345 + i % 7000, 5678 + i % 4000, 140 + i % 30000, i % 10);
      s += frame("F6XYZ-11", {}, info);
      std::snprintf(info, sizeof info, "{{A1 %03X  %03X  D53  8D3  390  261  65C  BD9 OK", i & 0xFFF,
                    (i * 7) & 0xFFF);
      s += frame("F6XYZ-11", {}, info);
      if (i % 5 == 0) {
        std::snprintf(info, sizeof info, "!4851.%02dN/00221.%02dEO050/012/A=%06d", i % 100, (i * 3) % 100, i % 99999);
        s += repeated(frame("F6XYZ-11", {"F1ZZZ-3", "WIDE2-1"}, info));
        s += frame("F4ABC-9", {"WIDE1-1"}, std::string(info) + "\xC0\xDB comment");
      }
      if (i % 50 == 0) s += "\xC0\x00\x82\xDB\x41\xC0";  // an escape error
    }
    return s;
  }();
  return stream;
}

void BM_KissDeframeAndDecode(benchmark::State& state) {
  const std::string& s = flight_stream();
  std::size_t lines = 0, chars = 0;
  for (auto _ : state) {
    KissDeframer d;
    for (std::size_t at = 0; at < s.size(); at += 2048) {
      d.feed(s.data() + at, std::min<std::size_t>(2048, s.size() - at), [&](std::string_view l) {
        ++lines;
        chars += l.size();
      });
    }
    benchmark::DoNotOptimize(chars);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * s.size()));
  state.counters["lines"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KissDeframeAndDecode)->Unit(benchmark::kMillisecond);

void BM_KissFramingOnly(benchmark::State& state) {
  const std::string& s = flight_stream();
  std::size_t frames = 0;
  for (auto _ : state) {
    KissDeframer d;
    for (std::size_t at = 0; at < s.size(); at += 2048) {
      d.feed_frames(s.data() + at, std::min<std::size_t>(2048, s.size() - at),
                    [&](std::string_view) { ++frames; });
    }
  }
  benchmark::DoNotOptimize(frames);
  state.SetBytesProcessed(std::int64_t(state.iterations() * s.size()));
}
BENCHMARK(BM_KissFramingOnly)->Unit(benchmark::kMillisecond);

void BM_KissEncodeCommand(benchmark::State& state) {
  std::string out, error;
  for (auto _ : state) {
    encode_ui_frame("F4ABC-7", "APZVRN", {"WIDE1-1"}, "S1123!", 0, out, error);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_KissEncodeCommand);

}  // namespace
