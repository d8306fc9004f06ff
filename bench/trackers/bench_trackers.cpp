// The cost of the data-age tracker and the value alarms per line, on top of
// the station core: the same lines through a core without them (arg 0) and
// with them (arg 1) subscribed; the difference is theirs. Replayed lines are
// dated by their stamps (a GGA fix and a telemetry frame each second, with a
// 40 s hole every 10 minutes, so that events are told too); live lines by the
// monotonic clock, with a tick of the window's timer every fourth line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "station/data_age.h"
#include "station/station_core.h"
#include "station/value_alarms.h"

namespace {

using namespace vorn::station;

class NullEvents : public EventSink {
 public:
  void event(const FlightEvent&) override { ++count; }
  long count = 0;
};

std::string hms(int s) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600 % 24, s / 60 % 60, s % 60);
  return buf;
}

std::string gga(int utc, double altitude) {
  char body[128];
  std::snprintf(body, sizeof body, "GPGGA,%02d%02d%02d.00,4851.2345,N,00221.5678,E,1,08,1.1,%.1f,M,47.3,M,,",
                utc / 3600 % 24, utc / 60 % 60, utc % 60, altitude);
  unsigned char sum = 0;
  for (const char* c = body; *c != 0; ++c) sum ^= static_cast<unsigned char>(*c);
  char line[160];
  std::snprintf(line, sizeof line, "$%s*%02X", body, sum);
  return line;
}

// Two hours of lines, time stamp included.
const std::vector<std::string>& journal() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> v;
    for (int k = 0; k < 7200; ++k) {
      if (k % 600 >= 560) continue;  // the hole
      const int t = 9 * 3600 + k;
      v.push_back(hms(t) + " " + gga(t - 3600, 100 + 5.0 * k));
      v.push_back(hms(t) + " {{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK");
      if (k % 30 == 0) v.push_back(hms(t) + " F6XYZ-11>APRS:!4851.35N/00221.78EO050/012/A=000545");
    }
    return v;
  }();
  return lines;
}

AlarmLimits bench_limits() {
  const AlarmSettings s = alarm_settings_from_ini(
      "[alarms]\nmeasure1_max=3000\nmeasure2_min=-100\nmeasure3_min=-100\nmeasure3_max=100\n"
      "altitude_m_max=30000\nvertical_speed_m_s_min=-30\nvertical_speed_m_s_max=8\n");
  return s.limits;
}

void BM_ReplayedLine(benchmark::State& st) {
  const std::vector<std::string>& lines = journal();
  NullEvents events;
  DataAgeTracker age(events);
  ValueAlarms alarms(events, bench_limits());
  StationCore core;
  if (st.range(0) == 1) {
    core.subscribe(age);
    core.subscribe(alarms);
  }
  core.replay_started();
  std::size_t i = 0;
  for (auto _ : st) {
    core.line_replayed(lines[i]);
    if (++i == lines.size()) {
      i = 0;
      core.replay_started();
    }
  }
  st.SetItemsProcessed(st.iterations());
  st.counters["events"] = static_cast<double>(events.count);
}
BENCHMARK(BM_ReplayedLine)->Arg(0)->Arg(1)->ArgName("trackers");

void BM_LiveLine(benchmark::State& st) {
  const std::vector<std::string>& lines = journal();
  NullEvents events;
  DataAgeTracker age(events);
  ValueAlarms alarms(events, bench_limits());
  StationCore core;
  const bool trackers = st.range(0) == 1;
  if (trackers) {
    core.subscribe(age);
    core.subscribe(alarms);
  }
  core.connection_opened();
  std::string line;
  std::size_t i = 0;
  for (auto _ : st) {
    const std::string& l = lines[i];
    line.assign(l, 9);
    core.line_received(line, std::string_view(l).substr(0, 8));
    if (trackers && i % 4 == 0) {
      age.tick(Clock::now());
      benchmark::DoNotOptimize(alarms.needs_sound(Clock::now()));
    }
    if (++i == lines.size()) i = 0;
  }
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_LiveLine)->Arg(0)->Arg(1)->ArgName("trackers");

// The tracker's part of a fix alone: the line and its GGA record.
void BM_DataAgeFix(benchmark::State& st) {
  NullEvents events;
  DataAgeTracker age(events);
  age.on_session(SessionStart::Replay);
  const std::string text = gga(10 * 3600, 1000);
  LineRecord line;
  line.line = text;
  line.source = LineSource::Replay;
  // A record as the core makes one (the fields the tracker does not read left empty).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
  GgaRecord r{.line = line, .end = GgaEnd::Complete};
#pragma GCC diagnostic pop
  std::string stamp = "10:00:00";
  int k = 0;
  for (auto _ : st) {
    const int t = 10 * 3600 + (k % 36000);
    stamp[0] = static_cast<char>('0' + t / 36000), stamp[1] = static_cast<char>('0' + t / 3600 % 10);
    stamp[3] = static_cast<char>('0' + t / 600 % 6), stamp[4] = static_cast<char>('0' + t / 60 % 10);
    stamp[6] = static_cast<char>('0' + t / 10 % 6), stamp[7] = static_cast<char>('0' + t % 10);
    line.journal_time = stamp;
    line.number = ++k;
    r.time = t;
    age.on_line(line);
    age.on_gga(r);
    if (k % 36000 == 0) age.on_session(SessionStart::Replay);
  }
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_DataAgeFix);

}  // namespace
