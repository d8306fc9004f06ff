// The flight-phase tracker per GGA fix: the station core replaying the GGA
// lines of a whole simulated flight without and with the tracker (the
// difference is what the tracker adds to the receive path: its checksum
// check, the 30 s speed, the phases and the summary), and the tracker and
// the checksum on their own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "station/flight_phase.h"
#include "station/nmea_checksum.h"
#include "station/station_core.h"
#include "tools/vorn-sim/downlink.h"

namespace {

struct Flight {
  std::vector<std::string> lines;  // journal records of the GGA sentences
  std::vector<vorn::station::FlightPhaseTracker::Fix> fixes;
  std::vector<std::string> stamps;
};

// A whole flight (pad, ascent to about 30 km, descent, ground), its GGA lines as journal records.
const Flight& flight() {
  static const Flight f = [] {
    Flight r;
    vornsim::FlightParams p;
    p.seed = 5;
    p.pad_time = 300;
    vornsim::Downlink d(p, 36000, 0, "N0CALL-11");
    vornsim::BoardState board;
    for (long s = 0; s < 20000; ++s) {
      if (d.flight().truth.landing.happened && s > d.flight().truth.landing.t + 300) break;
      const std::vector<std::string> out = d.next_second(board);
      const long t = (36000 + s) % 86400;
      char stamp[16];
      std::snprintf(stamp, sizeof stamp, "%02ld:%02ld:%02ld", t / 3600, t / 60 % 60, t % 60);
      std::string gga = out[0].substr(0, out[0].size() - 2);  // without CR LF
      r.lines.push_back(std::string(stamp) + " " + gga);
      r.stamps.push_back(stamp);
      const vornsim::Flight& fl = d.flight();
      r.fixes.push_back({static_cast<double>(t), fl.lat, fl.lon, fl.alt, {}});
    }
    for (std::size_t i = 0; i < r.fixes.size(); ++i) r.fixes[i].journal_time = r.stamps[i];
    return r;
  }();
  return f;
}

void replay(benchmark::State& state, bool with_tracker) {
  const Flight& f = flight();
  vorn::station::StationCore core;
  vorn::station::FlightPhaseTracker tracker;
  if (with_tracker) core.subscribe(tracker);
  std::size_t i = 0;
  core.replay_started();
  for (auto _ : state) {
    core.line_replayed(f.lines[i]);
    if (++i == f.lines.size()) {
      i = 0;
      core.replay_started();
    }
  }
  if (with_tracker) benchmark::DoNotOptimize(tracker.phase());
  state.SetItemsProcessed(state.iterations());
  state.counters["fixes"] = static_cast<double>(f.lines.size());
}

void BM_CoreGgaLine(benchmark::State& state) { replay(state, false); }
void BM_CoreGgaLineWithPhaseTracker(benchmark::State& state) { replay(state, true); }

void BM_PhaseTrackerFix(benchmark::State& state) {
  const Flight& f = flight();
  vorn::station::FlightPhaseTracker tracker;
  std::size_t i = 0;
  for (auto _ : state) {
    tracker.fix(f.fixes[i]);
    if (++i == f.fixes.size()) {
      i = 0;
      tracker.restart();
    }
  }
  benchmark::DoNotOptimize(tracker.phase());
  state.SetItemsProcessed(state.iterations());
}

void BM_NmeaChecksum(benchmark::State& state) {
  const Flight& f = flight();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorn::station::nmea_checksum(f.lines[i], 9));
    if (++i == f.lines.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_CoreGgaLine);
BENCHMARK(BM_CoreGgaLineWithPhaseTracker);
BENCHMARK(BM_PhaseTrackerFix);
BENCHMARK(BM_NmeaChecksum);

}  // namespace
