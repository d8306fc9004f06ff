// The age of the data: scripted streams of telemetry frames, GGA fixes and
// APRS reports with holes in them, run live (each line taken at a monotonic
// time of its own, with jitter, and the window's timer ticking) and replayed
// from the journal they make (dated by the journal's stamps): both tell the
// same events at the same journal times. Then what the window reads: the
// counts, the interval learned, rejected frames that do not count, noise
// told apart from silence, acknowledgement, and a fresh start at each session.
#include "station/data_age.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "station/station_core.h"
#include "tests/support/case_print.h"

namespace vorn::station {
namespace {

using namespace std::chrono_literals;

// "hh:mm:ss" of `start` plus `seconds`, past midnight included.
std::string stamp(const std::string& start, int seconds) {
  const int s0 = std::stoi(start.substr(0, 2)) * 3600 + std::stoi(start.substr(3, 2)) * 60 + std::stoi(start.substr(6, 2));
  const int s = (s0 + seconds) % 86400;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

// A GGA sentence with a position, at UTC `utc` ("hhmmss"), with its checksum.
std::string gga(const std::string& utc) {
  const std::string body = "GPGGA," + utc + ".00,4851.2345,N,00221.5678,E,1,08,1.1,140.7,M,47.3,M,,";
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char buf[8];
  std::snprintf(buf, sizeof buf, "*%02X", sum);
  return "$" + body + buf;
}

std::string gga_at(const std::string& time_of_day) {
  return gga(time_of_day.substr(0, 2) + time_of_day.substr(3, 2) + time_of_day.substr(6, 2));
}

const std::string kTelemetry = "{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK";
const std::string kBadTelemetry = "{{A1 800  cEE  D53  8D3  390  261  65C  BD9 OK";
const std::string kAprs = "F6XYZ-11>APRS:!4851.35N/00221.78EO050/012/A=000545";
// The payload, named as [payload] callsign names it: a report standing still needs it.
const vorn::station::PayloadSettings kPayload = vorn::station::payload_settings(std::string("F6XYZ-11"));
const std::string kGgaNoFix = "$GPGGA,101530.00,,,,,0,00,,,M,,M,,*48";
const std::string kNoise = "x#q@ 7&&z";

// Writes each event as "hh:mm:ss event source [value]".
class EventLog : public EventSink {
 public:
  void event(const FlightEvent& e) override {
    std::string t = e.journal_time + " " + std::string(event_name(e.kind)) + " " + e.source;
    if (e.value) t += " " + std::to_string(static_cast<long>(*e.value));
    lines.push_back(t);
    details.push_back(e.detail);
  }
  std::vector<std::string> lines;
  std::vector<std::string> details;
};

// The lines of a stream: at `second` after its start, one line.
struct ScriptLine {
  int second;
  std::string line;  // without its time stamp
};

// Lines every `step` seconds from `from` to before `to`: a GGA sentence (g),
// a telemetry frame (t), an APRS report (a), rejected frames (r: a telemetry
// frame that does not decode, and a GGA sentence without a fix), noise (n).
struct Burst {
  int from, to, step;
  const char* kinds;
};

std::vector<ScriptLine> script(const std::string& start, const std::vector<Burst>& bursts) {
  std::vector<ScriptLine> s;
  for (const Burst& b : bursts)
    for (int k = b.from; k < b.to; k += b.step)
      for (const char* c = b.kinds; *c != 0; ++c) {
        switch (*c) {
          case 'g': s.push_back({k, gga_at(stamp(start, k))}); break;
          case 't': s.push_back({k, kTelemetry}); break;
          case 'a': s.push_back({k, kAprs}); break;
          case 'r': s.push_back({k, kBadTelemetry}), s.push_back({k, kGgaNoFix}); break;
          case 'n': s.push_back({k, kNoise}); break;
        }
      }
  std::stable_sort(s.begin(), s.end(), [](const ScriptLine& a, const ScriptLine& b) { return a.second < b.second; });
  return s;
}

// Hands the tracker each line with a scripted monotonic time: the core
// stamps lines with the real clock, a live test with its own.
class ScriptedClock : public Consumer {
 public:
  explicit ScriptedClock(Consumer& to) : to_(to) {}
  Clock::time_point next;
  void on_session(SessionStart s) override { to_.on_session(s); }
  void on_line(const LineRecord& l) override {
    LineRecord copy = l;
    copy.received = next;
    to_.on_line(copy);
  }
  void on_telemetry(const TelemetryRecord& r) override { to_.on_telemetry(r); }
  void on_gga(const GgaRecord& r) override { to_.on_gga(r); }
  void on_aprs(const AprsRecord& r) override { to_.on_aprs(r); }
  void on_rejected(const LineRecord& l, FrameKind k) override { to_.on_rejected(l, k); }

 private:
  Consumer& to_;
};

// An arbitrary origin of the monotonic clock, far from its epoch.
const Clock::time_point kBoot = Clock::time_point(std::chrono::hours(50));

Clock::time_point at(double seconds) {
  return kBoot + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The live run: the lines of second k come in between k + 0.30 s and
// k + 0.45 s (a different jitter for each), the window's timer ticks every
// 250 ms, up to two seconds past the last line.
std::vector<std::string> run_live(const std::string& start, const std::vector<ScriptLine>& lines) {
  EventLog log;
  DataAgeTracker tracker(log);
  tracker.set_payload(kPayload);
  ScriptedClock clock(tracker);
  StationCore core;
  core.subscribe(clock);
  core.connection_opened();
  double tick = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double t = lines[i].second + 0.30 + static_cast<double>((i * 37) % 16) * 0.01;
    for (; tick < t; tick += 0.25) tracker.tick(at(tick));
    clock.next = at(t);
    std::string line = lines[i].line;
    core.line_received(line, stamp(start, lines[i].second));
  }
  const double end = lines.empty() ? 0 : lines.back().second + 2;
  for (; tick < end; tick += 0.25) tracker.tick(at(tick));
  return log.lines;
}

// The journal of the same stream replayed: a header line, then each line
// after its time stamp.
std::vector<std::string> run_replay(const std::string& start, const std::vector<ScriptLine>& lines) {
  EventLog log;
  DataAgeTracker tracker(log);
  tracker.set_payload(kPayload);
  StationCore core;
  core.subscribe(tracker);
  core.replay_started();
  core.line_replayed("Fichier de telemesure  station sol VORN");
  for (const ScriptLine& l : lines) core.line_replayed(stamp(start, l.second) + " " + l.line);
  return log.lines;
}

struct AgeCase {
  const char* name;
  std::string start;
  std::vector<Burst> bursts;
  std::vector<std::string> events;
};

void PrintTo(const AgeCase& c, std::ostream* os) {
  vorn::testing::CasePrint p(os, c.name);
  p("start", c.start)("events", c.events);
}

class AgeEvents : public ::testing::TestWithParam<AgeCase> {};

TEST_P(AgeEvents, LiveAndReplayTellTheSameEventsAtTheSameJournalTimes) {
  const AgeCase& c = GetParam();
  const std::vector<ScriptLine> lines = script(c.start, c.bursts);
  EXPECT_EQ(run_live(c.start, lines), c.events) << "live";
  EXPECT_EQ(run_replay(c.start, lines), c.events) << "replay";
}

INSTANTIATE_TEST_SUITE_P(
    Streams, AgeEvents,
    ::testing::Values(
        // 1 Hz, a 40 s hole (nothing at all from 60 s to 99 s): STALE 5 s
        // after the last frame, LOST and silence at 30 s, each source
        // restored at its second frame (the link at the second of any kind).
        AgeCase{"one_hertz_hole_40s", "10:15:00", {{0, 60, 1, "gt"}, {100, 110, 1, "gt"}},
                {"10:16:04 stale gga 5", "10:16:04 stale telemetry 5", "10:16:04 stale link 5",
                 "10:16:29 lost gga 30", "10:16:29 lost telemetry 30", "10:16:29 lost link 30",
                 "10:16:29 silence link 30", "10:16:40 restored link", "10:16:41 restored gga",
                 "10:16:41 restored telemetry"}},
        // The same hole across midnight: the journal's stamps unwrap.
        AgeCase{"hole_across_midnight", "23:59:00", {{0, 60, 1, "gt"}, {100, 110, 1, "gt"}},
                {"00:00:04 stale gga 5", "00:00:04 stale telemetry 5", "00:00:04 stale link 5",
                 "00:00:29 lost gga 30", "00:00:29 lost telemetry 30", "00:00:29 lost link 30",
                 "00:00:29 silence link 30", "00:00:40 restored link", "00:00:41 restored gga",
                 "00:00:41 restored telemetry"}},
        // Frames every 2 s: T is learned, STALE at 3 T = 6 s.
        AgeCase{"two_second_frames", "10:15:00", {{0, 60, 2, "t"}, {100, 110, 2, "t"}},
                {"10:16:04 stale telemetry 6", "10:16:04 stale link 6", "10:16:28 lost telemetry 30",
                 "10:16:28 lost link 30", "10:16:28 silence link 30", "10:16:42 restored telemetry",
                 "10:16:42 restored link"}},
        // The rate falls from 1 Hz to one frame in 2 s: once the last 20
        // gaps are of 2 s, STALE comes at 6 s.
        AgeCase{"rate_falls", "10:15:00", {{0, 30, 1, "t"}, {30, 90, 2, "t"}, {130, 135, 2, "t"}},
                {"10:16:34 stale telemetry 6", "10:16:34 stale link 6", "10:16:58 lost telemetry 30",
                 "10:16:58 lost link 30", "10:16:58 silence link 30", "10:17:12 restored telemetry",
                 "10:17:12 restored link"}},
        // Frames every 4 s: LOST at 10 T = 40 s, after the silence at 30 s.
        AgeCase{"four_second_frames", "10:15:00", {{0, 60, 4, "t"}, {120, 130, 4, "t"}},
                {"10:16:08 stale telemetry 12", "10:16:08 stale link 12", "10:16:26 silence link 30",
                 "10:16:36 lost telemetry 40", "10:16:36 lost link 40", "10:17:04 restored telemetry",
                 "10:17:04 restored link"}},
        // A 10 s hole: STALE, never LOST, then restored.
        AgeCase{"short_hole", "10:15:00", {{0, 30, 1, "gt"}, {40, 45, 1, "gt"}},
                {"10:15:34 stale gga 5", "10:15:34 stale telemetry 5", "10:15:34 stale link 5",
                 "10:15:40 restored link", "10:15:41 restored gga", "10:15:41 restored telemetry"}},
        // One frame between two holes restores nothing; the episode goes on
        // (no second stale or lost), the second silence is one of its own.
        AgeCase{"one_frame_between_holes", "10:15:00", {{0, 10, 1, "t"}, {50, 51, 1, "t"}, {91, 95, 1, "t"}},
                {"10:15:14 stale telemetry 5", "10:15:14 stale link 5", "10:15:39 lost telemetry 30",
                 "10:15:39 lost link 30", "10:15:39 silence link 30", "10:16:20 silence link 30",
                 "10:16:32 restored telemetry", "10:16:32 restored link"}},
        // APRS reports: 30 s until measured (one gap is not enough), so
        // STALE at 90 s and LOST at 300 s, while the telemetry keeps the link alive.
        AgeCase{"aprs_default_interval", "10:15:00", {{0, 330, 1, "t"}, {0, 20, 10, "a"}},
                {"10:16:40 stale aprs 90", "10:20:10 lost aprs 300"}},
        // Rejected frames and noise are lines but not frames: the sources go
        // STALE and LOST on time, and there is no silence.
        AgeCase{"rejected_frames_and_noise", "10:15:00", {{0, 10, 1, "gt"}, {10, 50, 1, "rn"}},
                {"10:15:14 stale gga 5", "10:15:14 stale telemetry 5", "10:15:14 stale link 5",
                 "10:15:39 lost gga 30", "10:15:39 lost telemetry 30", "10:15:39 lost link 30"}}),
    [](const ::testing::TestParamInfo<AgeCase>& i) { return std::string(i.param.name); });

// What the window reads after the 40 s hole of the stream, live: the
// counts, the interval, the age, the states on the way.
TEST(AgeSnapshot, CountsAndStatesAroundAHole) {
  EventLog log;
  DataAgeTracker tracker(log);
  tracker.set_payload(kPayload);
  tracker.on_session(SessionStart::Connection);
  const std::string start = "10:15:00";
  StationCore core;
  ScriptedClock clock(tracker);
  core.subscribe(clock);
  auto feed = [&](const std::vector<ScriptLine>& lines) {
    for (const ScriptLine& l : lines) {
      clock.next = at(l.second + 0.3);
      std::string line = l.line;
      core.line_received(line, stamp(start, l.second));
    }
  };
  feed(script(start, {{0, 60, 1, "gt"}}));
  DataAgeSnapshot s = tracker.snapshot();
  EXPECT_EQ(s.of(AgeSource::Telemetry).state, AgeState::Ok);
  EXPECT_EQ(s.of(AgeSource::Telemetry).accepted_last_minute, 60);
  EXPECT_EQ(s.of(AgeSource::Telemetry).accepted, 60);
  EXPECT_DOUBLE_EQ(s.of(AgeSource::Telemetry).interval_s, 1);
  EXPECT_TRUE(s.of(AgeSource::Telemetry).interval_measured);
  EXPECT_EQ(s.of(AgeSource::Aprs).state, AgeState::Waiting);
  EXPECT_FALSE(s.of(AgeSource::Aprs).age_s.has_value());
  EXPECT_DOUBLE_EQ(s.of(AgeSource::Aprs).interval_s, 30);
  EXPECT_FALSE(s.of(AgeSource::Aprs).interval_measured);
  EXPECT_EQ(s.of(AgeSource::Link).accepted, 120);
  EXPECT_EQ(s.hearing, LinkHearing::Decoding);

  tracker.tick(at(59.3 + 4.9));
  EXPECT_EQ(tracker.source(AgeSource::Gga).state, AgeState::Ok);
  tracker.tick(at(59.3 + 5.1));
  s = tracker.snapshot();
  EXPECT_EQ(s.of(AgeSource::Gga).state, AgeState::Stale);
  EXPECT_NEAR(*s.of(AgeSource::Gga).age_s, 5.1, 1e-6);
  EXPECT_EQ(s.hearing, LinkHearing::Quiet);
  EXPECT_FALSE(s.alarm);
  tracker.tick(at(59.3 + 30.1));
  s = tracker.snapshot();
  EXPECT_EQ(s.of(AgeSource::Gga).state, AgeState::Lost);
  EXPECT_EQ(s.hearing, LinkHearing::Silence);
  EXPECT_TRUE(s.alarm);
  EXPECT_EQ(s.of(AgeSource::Telemetry).accepted_last_minute, 30) << "frames of 30 s .. 59 s";
  tracker.tick(at(59.3 + 61));
  EXPECT_EQ(tracker.source(AgeSource::Telemetry).accepted_last_minute, 0);

  feed(script(start, {{100, 101, 1, "gt"}}));
  s = tracker.snapshot();
  EXPECT_EQ(s.of(AgeSource::Gga).state, AgeState::Lost) << "one frame restores nothing";
  EXPECT_NEAR(*s.of(AgeSource::Gga).age_s, 0, 1e-6);
  EXPECT_EQ(s.of(AgeSource::Link).state, AgeState::Ok) << "the link had two frames";
  feed(script(start, {{101, 102, 1, "gt"}}));
  s = tracker.snapshot();
  EXPECT_EQ(s.of(AgeSource::Gga).state, AgeState::Ok);
  EXPECT_FALSE(s.alarm);
  // 40 fixes missing by their UTC times (60 s .. 99 s), and as many frames by the arrival gap.
  EXPECT_EQ(s.of(AgeSource::Gga).missed, 40);
  EXPECT_EQ(s.of(AgeSource::Telemetry).missed, 40);
  EXPECT_EQ(s.of(AgeSource::Link).missed, 80);
  EXPECT_DOUBLE_EQ(s.of(AgeSource::Gga).interval_s, 1) << "the median ignores the one long gap";
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "10:16:29 lost gga 30"), 1);
  EXPECT_EQ(log.details.front(), "GGA : aucune trame acceptee depuis 5 s");
}

// Rejected frames are counted, and do not make the source younger; a GGA
// sentence without a position is a rejected fix.
TEST(AgeSnapshot, RejectedFramesAreCountedNotAccepted) {
  EventLog log;
  DataAgeTracker tracker(log);
  tracker.set_payload(kPayload);
  StationCore core;
  core.subscribe(tracker);
  core.replay_started();
  for (const ScriptLine& l : script("10:15:00", {{0, 3, 1, "gta"}, {3, 20, 1, "r"}}))
    core.line_replayed(stamp("10:15:00", l.second) + " " + l.line);
  core.line_replayed("10:15:20 " + kAprs.substr(0, 20));  // an APRS marker that does not decode
  const DataAgeSnapshot s = tracker.snapshot();
  EXPECT_EQ(s.of(AgeSource::Telemetry).rejected, 17);
  EXPECT_EQ(s.of(AgeSource::Gga).rejected, 17);
  EXPECT_EQ(s.of(AgeSource::Aprs).rejected, 1);
  EXPECT_EQ(s.of(AgeSource::Link).rejected, 35);
  EXPECT_EQ(s.of(AgeSource::Telemetry).accepted, 3);
  EXPECT_EQ(s.of(AgeSource::Telemetry).state, AgeState::Stale);
  EXPECT_DOUBLE_EQ(*s.of(AgeSource::Telemetry).age_s, 18);
  EXPECT_EQ(s.hearing, LinkHearing::Noise);
}

// Live: bytes that decode to nothing are noise; no byte at all for 30 s is
// silence, dated from the last byte; a byte ends the silence.
TEST(AgeHearing, NoiseIsToldApartFromSilence) {
  for (const bool bytes : {true, false}) {
    SCOPED_TRACE(bytes ? "bytes every 500 ms" : "no byte");
    EventLog log;
    DataAgeTracker tracker(log);
  tracker.set_payload(kPayload);
    StationCore core;
    ScriptedClock clock(tracker);
    core.subscribe(clock);
    core.connection_opened();
    for (int k = 0; k < 10; ++k) {
      clock.next = at(k);
      std::string line = kTelemetry;
      core.line_received(line, stamp("08:00:00", k));
    }
    for (double t = 9.5; t < 60; t += 0.5) {
      if (bytes) tracker.bytes_received(12, at(t));
      tracker.tick(at(t + 0.1));
    }
    const DataAgeSnapshot s = tracker.snapshot();
    EXPECT_EQ(s.of(AgeSource::Link).state, AgeState::Lost);
    if (bytes) {
      EXPECT_EQ(s.hearing, LinkHearing::Noise);
      EXPECT_NEAR(*s.since_last_byte_s, 0.1, 1e-6);
      EXPECT_EQ(log.lines, (std::vector<std::string>{"08:00:14 stale telemetry 5", "08:00:14 stale link 5",
                                                     "08:00:39 lost telemetry 30", "08:00:39 lost link 30"}));
    } else {
      EXPECT_EQ(s.hearing, LinkHearing::Silence);
      EXPECT_EQ(log.lines, (std::vector<std::string>{"08:00:14 stale telemetry 5", "08:00:14 stale link 5",
                                                     "08:00:39 lost telemetry 30", "08:00:39 lost link 30",
                                                     "08:00:39 silence link 30"}));
      EXPECT_EQ(log.details.back(), "liaison : aucun octet recu depuis 30 s");
      tracker.bytes_received(1, at(61));
      EXPECT_EQ(tracker.snapshot().hearing, LinkHearing::Noise);
    }
  }
}

// A silent port from the opening of the connection: the silence counts from
// the first tick, and the tick's time of day dates it.
TEST(AgeHearing, SilenceFromTheOpening) {
  EventLog log;
  DataAgeTracker tracker(log);
  tracker.set_payload(kPayload);
  tracker.on_session(SessionStart::Connection);
  for (int k = 0; k <= 31; ++k) tracker.tick(at(k), stamp("09:00:00", k));
  EXPECT_EQ(log.lines, std::vector<std::string>{"09:00:30 silence link 30"});
  EXPECT_EQ(tracker.snapshot().hearing, LinkHearing::Silence);
  EXPECT_EQ(tracker.source(AgeSource::Link).state, AgeState::Waiting);
}

// Acknowledging silences the alarms in course; a new episode raises its own.
TEST(AgeAlarm, AcknowledgeSilencesTheCurrentEpisode) {
  EventLog log;
  DataAgeTracker tracker(log);
  tracker.set_payload(kPayload);
  StationCore core;
  core.subscribe(tracker);
  core.replay_started();
  auto replay = [&](const std::vector<Burst>& b) {
    for (const ScriptLine& l : script("10:00:00", b)) core.line_replayed(stamp("10:00:00", l.second) + " " + l.line);
  };
  replay({{0, 5, 1, "t"}, {40, 41, 1, "n"}});
  EXPECT_TRUE(tracker.snapshot().alarm);
  tracker.acknowledge();
  DataAgeSnapshot s = tracker.snapshot();
  EXPECT_FALSE(s.alarm);
  EXPECT_TRUE(s.of(AgeSource::Telemetry).acknowledged);
  EXPECT_EQ(s.of(AgeSource::Telemetry).state, AgeState::Lost) << "acknowledged, still lost";
  replay({{41, 43, 1, "t"}, {80, 81, 1, "n"}});
  s = tracker.snapshot();
  EXPECT_TRUE(s.alarm) << "a new loss after the restore";
  EXPECT_FALSE(s.of(AgeSource::Telemetry).acknowledged);
}

// A connection or a replay starts afresh: states, counts, the interval, the
// clock (a replay after a live session dates by the stamps, and the other way
// round), with no event from what came before.
TEST(AgeSession, EachSessionStartsAfresh) {
  EventLog log;
  DataAgeTracker tracker(log);
  tracker.set_payload(kPayload);
  StationCore core;
  ScriptedClock clock(tracker);
  core.subscribe(clock);
  core.replay_started();
  for (const ScriptLine& l : script("10:00:00", {{0, 40, 2, "gt"}, {40, 45, 1, "r"}}))
    core.line_replayed(stamp("10:00:00", l.second) + " " + l.line);
  ASSERT_EQ(tracker.source(AgeSource::Gga).interval_s, 2);
  const std::size_t before = log.lines.size();

  core.connection_opened();
  DataAgeSnapshot s = tracker.snapshot();
  for (const SourceAge& a : s.sources) {
    EXPECT_EQ(a.state, AgeState::Waiting);
    EXPECT_EQ(a.accepted, 0);
    EXPECT_EQ(a.missed, 0);
    EXPECT_EQ(a.rejected, 0);
    EXPECT_FALSE(a.interval_measured);
  }
  EXPECT_DOUBLE_EQ(s.of(AgeSource::Gga).interval_s, 1);
  // A live line hours later on the monotonic clock tells nothing of the replay.
  clock.next = at(7200);
  std::string line = kTelemetry;
  core.line_received(line, "12:00:00");
  tracker.tick(at(7201));
  EXPECT_EQ(log.lines.size(), before);
  EXPECT_EQ(tracker.source(AgeSource::Telemetry).state, AgeState::Ok);

  // A replay of an earlier journal: its stamps date it, the monotonic clock is left.
  core.replay_started();
  core.line_replayed("06:00:00 " + kTelemetry);
  tracker.tick(at(9000));
  core.line_replayed("06:00:01 " + kTelemetry);
  EXPECT_EQ(log.lines.size(), before);
  EXPECT_NEAR(*tracker.source(AgeSource::Telemetry).age_s, 0, 1e-9);
  EXPECT_EQ(tracker.source(AgeSource::Telemetry).accepted, 2);
}

// The link's lines during a replay (journalled at once, decoded after it)
// are of another time: the replay's ages leave them out; the window goes
// live again with a connection session of its own.
TEST(AgeSession, LinkLinesDuringAReplayAreLeftOut) {
  EventLog log;
  DataAgeTracker tracker(log);
  tracker.set_payload(kPayload);
  StationCore core;
  core.subscribe(tracker);
  core.replay_started();
  core.line_replayed("10:00:00 " + kTelemetry);
  const long n = core.line_arrived(kTelemetry, "15:00:00");
  core.line_replayed("10:00:01 " + kTelemetry);
  std::string line = kTelemetry;
  core.decode_arrived(line, "15:00:00", n);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(tracker.source(AgeSource::Telemetry).accepted, 2);
  EXPECT_DOUBLE_EQ(*tracker.source(AgeSource::Telemetry).age_s, 0);

  tracker.on_session(SessionStart::Connection);
  line = kTelemetry;
  core.line_received(line, "15:00:02");
  EXPECT_EQ(tracker.source(AgeSource::Telemetry).accepted, 1);
  tracker.tick(Clock::now() + 6s);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"15:00:07 stale telemetry 5", "15:00:07 stale link 5"}));
}

// Journal stamps that go backwards, or jump back over midnight, do not move
// time back nor make a day of it.
TEST(AgeClock, StampsGoingBackwards) {
  EventLog log;
  DataAgeTracker tracker(log);
  tracker.set_payload(kPayload);
  StationCore core;
  core.subscribe(tracker);
  core.replay_started();
  for (const char* t : {"00:00:10", "00:00:11", "23:59:58", "00:00:05", "00:00:12", "00:00:13"})
    core.line_replayed(std::string(t) + " " + kTelemetry);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(tracker.source(AgeSource::Telemetry).state, AgeState::Ok);
  core.line_replayed("00:00:19 " + kNoise);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"00:00:18 stale telemetry 5", "00:00:18 stale link 5"}));
}

// Missed fixes by their UTC times, across midnight UTC, whatever the journal's
// stamps say (here a journal whose lines came in bursts).
TEST(AgeClock, MissedFixesByUtcAcrossMidnight) {
  EventLog log;
  DataAgeTracker tracker(log);
  tracker.set_payload(kPayload);
  StationCore core;
  core.subscribe(tracker);
  core.replay_started();
  for (const char* utc : {"235957", "235958", "235959", "000003", "000004", "000006"})
    core.line_replayed("01:00:00 " + gga(utc));
  EXPECT_EQ(tracker.source(AgeSource::Gga).missed, 4) << "00:00:00 .. 00:00:02 and 00:00:05";
  EXPECT_EQ(tracker.source(AgeSource::Gga).accepted, 6);
}

// Another transmitter's reports keep the link alive but are not the
// payload's data: its APRS source ages while only the other one is heard.
TEST(DataAge, AnotherTransmitterIsNoDataOfThePayload) {
  EventLog log;
  DataAgeTracker tracker(log);
  tracker.set_payload(kPayload);
  StationCore core;
  core.subscribe(tracker);
  core.replay_started();
  const std::string other = "K0XYZ-11>APRS:!4851.35N/00221.78EO050/012/A=000545";
  core.line_replayed("10:15:00 " + kAprs);
  core.line_replayed("10:15:10 " + kAprs);
  for (int s = 20; s < 300; s += 10) core.line_replayed("10:" + std::to_string(15 + s / 60) + ":" +
                                                        (s % 60 < 10 ? "0" : "") + std::to_string(s % 60) + " " + other);
  const auto snap = tracker.snapshot();
  EXPECT_EQ(snap.sources[static_cast<int>(AgeSource::Aprs)].accepted, 2);
  EXPECT_NE(snap.sources[static_cast<int>(AgeSource::Aprs)].state, AgeState::Ok);
  EXPECT_EQ(snap.sources[static_cast<int>(AgeSource::Link)].state, AgeState::Ok);
}


}  // namespace
}  // namespace vorn::station
