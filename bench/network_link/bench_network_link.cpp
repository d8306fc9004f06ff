// The network's CPU for a line, with a real Mosquitto broker on a loopback
// port: station A publishes a batch of lines (each with one record, the
// waiting queue on disk included), station B receives them and merges them.
// The time is the whole process's CPU (both stations, their client threads;
// the broker is another process), per batch of 1000 lines: divided by 1000
// it is what one station spends on a line it publishes plus a line it
// receives and merges. The first publishes each batch at once; the paced one
// hands over one line a millisecond (1,000 lines a second, as a busy link),
// so that little waits together, and polls a node only when its client woke
// it, as the station does.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <atomic>
#include <thread>

#include "network/merger.h"
#include "network/network_node.h"
#include "tests/e2e/network/broker.h"

namespace vorn::network {
namespace {

void publish_and_merge(benchmark::State& state, bool paced) {
  char tmpl[] = "/tmp/vorn-bench-net-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string dir = tmpl;
  {
    testing::Broker broker(dir);
    if (!broker.start()) {
      state.SkipWithError("mosquitto did not start");
      return;
    }
    auto settings = [&](const char* station) {
      NetworkSettings s;
      s.enabled = true;
      s.host = "127.0.0.1";
      s.port = broker.port();
      s.station = station;
      s.flight = "bench";
      return s;
    };
    // As in the station, the paced run polls a node when its client has woken it.
    std::atomic<bool> a_woken{false}, b_woken{false};
    NetworkNode a(settings("colline"), [&] { a_woken = true; }, dir);
    NetworkNode b(settings("voiture"), [&] { b_woken = true; }, dir);
    Merger merger("voiture", 30000);
    long merged = 0, received = 0;
    b.on_remote_line = [&](const NetLine& l) {
      ++received;
      if (merger.foreign(l, l.utc_ms) == MergeVerdict::New) ++merged;
    };
    a.start();
    b.start();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((!a.connected() || !b.connected()) && std::chrono::steady_clock::now() < until) {
      a.poll();
      b.poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));  // past the settling time
    const std::string frame =
        "FRAME 0123 4567 89AB CDEF 0123 4567 89AB CDEF 0123 4567 89AB CDEF 0123 4567 89AB CDEF 00000000";
    long sent = 0;
    for (auto _ : state) {
      const auto begin = std::chrono::steady_clock::now();
      for (int i = 0; i < 1000; ++i) {
        if (paced) {
          std::this_thread::sleep_until(begin + std::chrono::milliseconds(i));
          if (a_woken.exchange(false)) a.poll();
          if (b_woken.exchange(false)) b.poll();
        }
        const std::string bytes = frame + std::to_string(++sent);
        const std::uint64_t seq = a.line_received(bytes, "12:00:00", sent);
        a.record("{\"journal\":\"221226.1\",\"line\":" + std::to_string(sent) + ",\"kind\":\"TLM\"}", seq);
      }
      while (received < sent) {
        a.poll();
        b.poll();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      a.poll();
      a.maintain();
      b.maintain();
    }
    state.counters["lines"] = benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate);
    state.counters["merged"] = static_cast<double>(merged);
  }
  std::system(("rm -rf " + dir).c_str());
}
void BM_PublishAndMerge1000Lines(benchmark::State& state) { publish_and_merge(state, false); }
void BM_PublishAndMerge1000LinesPaced(benchmark::State& state) { publish_and_merge(state, true); }
BENCHMARK(BM_PublishAndMerge1000Lines)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PublishAndMerge1000LinesPaced)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorn::network

BENCHMARK_MAIN();
