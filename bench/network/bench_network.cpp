// The merger at ten times the busiest downlink: 1000 lines a second on the
// arrival clock, a window of 30 s (so 30000 frames remembered), each frame
// heard here and by two other stations. One iteration is one line: its
// message read (decode_net_line) and merged; the local copy costs one merge.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "network/flat_json.h"
#include "network/merger.h"
#include "network/net_line.h"

namespace {

using namespace vorn::network;

std::string frame_bytes(long i) {
  // A telemetry-sized line that differs from frame to frame.
  return "$GPGGA," + std::to_string(100000 + i % 86400) + ".00,4530." + std::to_string(i % 10000) +
         ",N,00510.00,E,1,07,1.2," + std::to_string(1000 + i % 30000) + ".5,M,,,,*4A";
}

void BM_MergeThreeStations(benchmark::State& state) {
  Merger m("ici", 30000);
  std::vector<std::string> payloads[2];
  const long kFrames = 4096;
  for (int s = 0; s < 2; ++s)
    for (long i = 0; i < kFrames; ++i) {
      NetLine l;
      l.station = s == 0 ? "voiture" : "colline";
      l.session = "20261222T101500-4f2a";
      l.journal_time = "10:15:00";
      l.utc_ms = 1797935700000 + i;
      l.sequence = std::uint64_t(i + 1);
      l.bytes = frame_bytes(i);
      payloads[s].push_back(encode_net_line(l));
    }
  long line = 0;
  std::string why;
  for (auto _ : state) {
    // Lines 3k, 3k+1, 3k+2: frame k here, then from each other station; the
    // arrival clock moves 1 ms per frame. Sequences go on past the prepared
    // messages by patching the identity after the read.
    const long k = line / 3;
    const int who = int(line % 3);
    const std::int64_t t = k;
    if (who == 0) {
      benchmark::DoNotOptimize(m.local(frame_bytes(k % kFrames), t));
    } else {
      auto l = decode_net_line(payloads[who - 1][std::size_t(k % kFrames)], 65536, why);
      l->sequence = std::uint64_t(k + 1);
      benchmark::DoNotOptimize(m.foreign(*l, t));
    }
    ++line;
  }
  state.counters["frames_kept"] = double(m.frames_kept());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MergeThreeStations)->MinTime(1.0);

}  // namespace

// A hostile peer's message: 5,900 keys in 64 kB, read by the strict reader
// (every key checked against the others).
void BM_ReadMessageOf5900Keys(benchmark::State& state) {
  std::string json = "{";
  for (int i = 0; i < 5900; ++i) json += (i ? ",\"" : "\"") + std::to_string(100000 + i) + "\":1";
  json += "}";
  FlatObject out;
  std::string why;
  for (auto _ : state) {
    benchmark::DoNotOptimize(parse_flat_object(json, out, why));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_ReadMessageOf5900Keys)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
