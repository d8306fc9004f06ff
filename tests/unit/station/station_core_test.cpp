// The station core's stream, as a consumer sees it: the line first (already
// classified, before any decoder has run), then the records of its frames in
// the fixed order telemetry, GGA, APRS, each referring to that line; the
// line's time stamp, numbers and source; and the resets that the opening of
// a connection and the start of a replay make.
#include "station/station_core.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/station/record_print.h"
#include "tests/support/exact_eq.h"

namespace vorn::station {
namespace {

const std::string kTelemetry = "{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK";
const std::string kBadTelemetry = "{{A1 800  cEE  D53  8D3  390  261  65C  BD9 OK";  // a lower-case hex digit
const std::string kGga = "$GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,47.3,M,,*6D";
const std::string kAprs = "!4512.34N/00123.45EO045/012/A=001234";
const std::string kAprsNoFix = "!0000.000/00000.00EO000/000/A=000000";

// Writes what it receives as one text an event, in order. `tag` tells two
// recorders apart in one log.
class Recorder : public Consumer {
 public:
  Recorder(const StationCore& core, std::vector<std::string>& log, std::string tag = "")
      : core_(core), log_(log), tag_(std::move(tag)) {}

  void on_session(SessionStart s) override { add("session ", s); }
  void on_line(const LineRecord& l) override {
    line_ = &l;
    // The flags as the classifier left them: the line is classified before
    // it is handed over.
    add("line ", l.source, " [", l.journal_time, "] #", l.number, "/", l.session_line, " flags ",
        int{core_.etat.flag_TLM}, int{core_.etat.flag_GPGGA}, int{core_.etat.flag_APRS});
    if (l.received < last_received_) add("line received before the previous one");
    last_received_ = l.received;
  }
  void on_telemetry(const TelemetryRecord& r) override {
    add("telemetry ", r.nb_trames_TLM, " ", r.frame.status(), of_this_line(r.line));
  }
  void on_gga(const GgaRecord& r) override {
    add("gga ", r.end, " valides ", r.fix.nb_trames_GPGGA_valides, of_this_line(r.line));
  }
  void on_aprs(const AprsRecord& r) override {
    add("aprs ", r.report.outcome == AprsOutcome::Position ? "position " : "no fix ", r.nb_trames_APRS,
        of_this_line(r.line));
  }
  void on_rejected(const LineRecord& l, FrameKind k) override { add("rejected ", k, of_this_line(l)); }

  const LineRecord* line() const { return line_; }

 private:
  template <typename... Parts>
  void add(const Parts&... parts) {
    std::ostringstream o;
    o << tag_;
    (o << ... << parts);
    log_.push_back(o.str());
  }
  // A record refers to the line handed over just before it.
  std::string of_this_line(const LineRecord& l) const { return &l == line_ ? "" : " (of another line)"; }

  const StationCore& core_;
  std::vector<std::string>& log_;
  std::string tag_;
  const LineRecord* line_ = nullptr;
  Clock::time_point last_received_{};
};

struct LineCase {
  const char* name;
  LineSource source;
  std::string line;
  std::vector<std::string> events;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name << " {" << c.source << " line \"" << c.line << "\", events:";
  for (const std::string& e : c.events) *os << " <" << e << ">";
  *os << "}";
}

class CoreStream : public ::testing::TestWithParam<LineCase> {};

// One line on a fresh core, from the link at 11:15:30 or from a file.
TEST_P(CoreStream, TheLineThenItsRecordsInTheFixedOrder) {
  const LineCase& c = GetParam();
  StationCore core;
  std::vector<std::string> log;
  Recorder rec(core, log);
  core.subscribe(rec);
  if (c.source == LineSource::Link) {
    std::string line = c.line;
    core.line_received(line, "11:15:30");
    EXPECT_TRUE(line.empty()) << "the core takes the line's contents";
  } else {
    core.line_replayed(c.line);
  }
  EXPECT_EQ(log, c.events);
  ASSERT_NE(rec.line(), nullptr);
  EXPECT_EQ(rec.line()->line, c.line) << "the line as it came in, time stamp included";
  EXPECT_EQ(core.etat.trame, c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CoreStream,
    ::testing::Values(
        LineCase{"empty_link_line", LineSource::Link, "", {"line Link [11:15:30] #1/1 flags 000"}},
        LineCase{"telemetry_frame", LineSource::Link, kTelemetry,
                 {"line Link [11:15:30] #1/1 flags 100", "telemetry 1 OK"}},
        LineCase{"gga_fix", LineSource::Link, kGga, {"line Link [11:15:30] #1/1 flags 010", "gga Complete valides 1"}},
        LineCase{"aprs_report", LineSource::Link, "F6XYZ>APRS:" + kAprs,
                 {"line Link [11:15:30] #1/1 flags 001", "aprs position 1"}},
        // The report's count stands still on a report without a fix.
        LineCase{"aprs_without_fix", LineSource::Link, "F6XYZ>APRS:" + kAprsNoFix,
                 {"line Link [11:15:30] #1/1 flags 001", "aprs no fix 0"}},
        LineCase{"telemetry_and_aprs", LineSource::Link, kTelemetry + " " + kAprs,
                 {"line Link [11:15:30] #1/1 flags 101", "telemetry 1 OK", "aprs position 1"}},
        // Whatever their places in the line, the decoders run telemetry, GGA, APRS.
        LineCase{"all_three_backwards", LineSource::Link, kAprs + " " + kGga + " " + kTelemetry,
                 {"line Link [11:15:30] #1/1 flags 111", "telemetry 1 OK", "gga Complete valides 1",
                  "aprs position 1"}},
        LineCase{"rejected_telemetry", LineSource::Link, kBadTelemetry,
                 {"line Link [11:15:30] #1/1 flags 100", "rejected Telemetry"}},
        LineCase{"rejected_telemetry_then_aprs", LineSource::Link, kBadTelemetry + " " + kAprs,
                 {"line Link [11:15:30] #1/1 flags 101", "rejected Telemetry", "aprs position 1"}},
        LineCase{"exclamation_in_text", LineSource::Link, "attention!",
                 {"line Link [11:15:30] #1/1 flags 001", "rejected Aprs"}},
        // A GGA sentence is always handed over, whatever its end.
        LineCase{"gga_without_fix", LineSource::Link, "$GPGGA,,,,,,0,00,,,M,,M,,*66",
                 {"line Link [11:15:30] #1/1 flags 010", "gga Rejected valides 0"}},
        // A journal record read back carries its time stamp; a line without one has none.
        LineCase{"replayed_record", LineSource::Replay, "12:34:56 " + kGga,
                 {"line Replay [12:34:56] #1/1 flags 010", "gga Complete valides 1"}},
        LineCase{"replayed_line_without_stamp", LineSource::Replay, kTelemetry,
                 {"line Replay [] #1/1 flags 100", "telemetry 1 OK"}},
        LineCase{"replayed_header", LineSource::Replay, "Fichier de telemesure  station sol VORN",
                 {"line Replay [] #1/1 flags 000"}},
        LineCase{"replayed_stamp_without_blank", LineSource::Replay, "12:34:56" + kTelemetry,
                 {"line Replay [] #1/1 flags 100", "telemetry 1 OK"}}),
    [](const ::testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

// Every consumer gets the line before any gets a record, in the order they
// subscribed; one that unsubscribes gets nothing more.
TEST(CoreStreamConsumers, InTheOrderTheySubscribed) {
  StationCore core;
  std::vector<std::string> log;
  Recorder a(core, log, "a: "), b(core, log, "b: ");
  core.subscribe(a);
  core.subscribe(b);
  core.line_replayed(kTelemetry + " " + kAprs);
  core.unsubscribe(a);
  core.line_replayed(kTelemetry);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "a: line Replay [] #1/1 flags 101", "b: line Replay [] #1/1 flags 101",
                     "a: telemetry 1 OK", "b: telemetry 1 OK",
                     "a: aprs position 1", "b: aprs position 1",
                     "b: line Replay [] #2/2 flags 100", "b: telemetry 2 OK",
                 }));
}

// The time stamp and numbers of the lines across connections and replays:
// `number` counts every line of the run, `session_line` starts again at each
// connection and each replay.
TEST(CoreStreamLines, NumbersAndTimeStampsAcrossSessions) {
  StationCore core;
  std::vector<std::string> log;
  Recorder rec(core, log);
  core.subscribe(rec);
  auto receive = [&](std::string line, std::string_view time) { core.line_received(line, time); };
  core.connection_opened();
  receive(kTelemetry, "08:00:00");
  receive("bonjour", "08:00:01");
  core.connection_opened();
  receive(kTelemetry, "09:00:00");
  core.replay_started();
  core.line_replayed("Fichier de telemesure  station sol VORN");
  core.line_replayed("08:00:00 " + kTelemetry);
  receive(kTelemetry, "10:00:00");  // a link line after the replay goes on in the replay's count
  EXPECT_EQ(log, (std::vector<std::string>{
                     "session Connection",
                     "line Link [08:00:00] #1/1 flags 100", "telemetry 1 OK",
                     "line Link [08:00:01] #2/2 flags 000",
                     "session Connection",
                     "line Link [09:00:00] #3/1 flags 100", "telemetry 1 OK",
                     "session Replay",
                     "line Replay [] #4/1 flags 000",
                     "line Replay [08:00:00] #5/2 flags 100", "telemetry 1 OK",
                     "line Link [10:00:00] #6/3 flags 100", "telemetry 2 OK",
                 }));
  EXPECT_EQ(core.etat.heure_trame, "10:00:00");
}

// The resets of a connection and of a replay, from a core that has taken a
// telemetry frame, two fixes, an APRS report and a link line with every
// marker (whose flags stay raised after it).
struct ResetCase {
  const char* name;
  SessionStart start;
  int nb_trames_APRS;  // after the reset
  int flags;           // each of the three flags after the reset
  int next_aprs;       // the count the next report carries
};

void PrintTo(const ResetCase& c, std::ostream* os) {
  *os << c.name << " {" << c.start << ", nb_trames_APRS " << c.nb_trames_APRS << ", flags " << c.flags
      << ", next report " << c.next_aprs << "}";
}

class CoreResets : public ::testing::TestWithParam<ResetCase> {};

TEST_P(CoreResets, ResetWhatTheSessionStartsAgainAndKeepTheRest) {
  const ResetCase& c = GetParam();
  StationCore core;
  std::vector<std::string> log;
  Recorder rec(core, log);
  core.subscribe(rec);
  core.connection_opened();
  auto receive = [&](std::string line) { core.line_received(line, "08:00:00"); };
  receive(kGga);
  receive("$GPGGA,101531.25,4851.2945,N,00221.6678,E,1,07,1.2,140.6,M,47.3,M,,*6D");
  receive(kAprs + " " + kGga + " " + kTelemetry);
  const StationState before = core.etat;
  ASSERT_EQ(before.nb_trames_TLM, 1);
  ASSERT_EQ(before.nb_trames_APRS, 1);
  ASSERT_EQ(before.nb_trames_GPGGA_valides, 3);
  ASSERT_GT(before.distance_totale_parcourue, 100);
  ASSERT_EQ(before.flag_TLM + before.flag_GPGGA + before.flag_APRS, 3);

  log.clear();
  if (c.start == SessionStart::Connection) core.connection_opened();
  else core.replay_started();
  EXPECT_EQ(log, (std::vector<std::string>{"session " + std::string(c.start == SessionStart::Connection
                                                                        ? "Connection"
                                                                        : "Replay")}));
  const StationState& s = core.etat;
  EXPECT_EQ(s.nb_trames_TLM, 0);
  EXPECT_EQ(s.nb_trames_GPGGA_valides, 0);
  EXPECT_EXACT_EQ(s.distance_totale_parcourue, 0);
  EXPECT_EQ(s.nb_trames_APRS, c.nb_trames_APRS);
  EXPECT_EQ(s.flag_TLM, c.flags);
  EXPECT_EQ(s.flag_GPGGA, c.flags);
  EXPECT_EQ(s.flag_APRS, c.flags);
  // Kept by both: what a run counts and its start time, the points.
  EXPECT_EQ(s.nb_trames_GPGGA_recues, before.nb_trames_GPGGA_recues);
  EXPECT_EQ(s.nb_trames_GPGGA_conformes, before.nb_trames_GPGGA_conformes);
  EXPECT_EXACT_EQ(s.heure_debut, before.heure_debut);
  EXPECT_EXACT_EQ(s.lat_UTM_debut, before.lat_UTM_debut);
  EXPECT_EXACT_EQ(s.lat_point_courant, before.lat_point_courant);
  EXPECT_EQ(s.trame, before.trame);
  EXPECT_EQ(s.heure_trame, before.heure_trame);

  // The next fix is a first fix again; the next report counts on from what was kept.
  log.clear();
  receive(kGga + " " + kAprs);
  EXPECT_EQ(log, (std::vector<std::string>{"line Link [08:00:00] #4/1 flags 011", "gga Complete valides 1",
                                           "aprs position " + std::to_string(c.next_aprs)}));
}

INSTANTIATE_TEST_SUITE_P(
    Starts, CoreResets,
    ::testing::Values(ResetCase{"connection_keeps_reports_and_flags", SessionStart::Connection, 1, 1, 2},
                    ResetCase{"replay_resets_reports_and_flags", SessionStart::Replay, 0, 0, 1}),
    [](const ::testing::TestParamInfo<ResetCase>& i) { return std::string(i.param.name); });

// A replayed line's flags are cleared after its decoders; a link line's stay
// raised until the next line is classified.
TEST(CoreFlags, AReplayClearsThemAfterTheLineTheLinkBeforeTheNext) {
  StationCore core;
  core.line_replayed(kTelemetry + " " + kAprs);
  EXPECT_EQ(core.etat.flag_TLM + core.etat.flag_GPGGA + core.etat.flag_APRS, 0);
  std::string line = kTelemetry + " " + kAprs;
  core.line_received(line, "08:00:00");
  EXPECT_EQ(core.etat.flag_TLM, 1);
  EXPECT_EQ(core.etat.flag_APRS, 1);
  line = kGga;
  core.line_received(line, "08:00:01");
  EXPECT_EQ(core.etat.flag_TLM, 0);
  EXPECT_EQ(core.etat.flag_GPGGA, 1);
  EXPECT_EQ(core.etat.flag_APRS, 0);
}

// Every value a consumer reads of the records, one text a record.
class RecordDump : public Consumer {
 public:
  explicit RecordDump(std::vector<std::string>& log) : log_(log) {}
  void on_session(SessionStart s) override { add("session ", s); }
  void on_line(const LineRecord& l) override {
    add("line [", l.line, "] [", l.journal_time, "] ", l.source, " #", l.number, "/", l.session_line);
  }
  void on_telemetry(const TelemetryRecord& r) override {
    std::ostringstream o;
    for (std::size_t k = 0; k < r.frame.raw.size(); ++k) o << r.frame.raw[k] << "=" << r.frame.value[k] << " ";
    add("telemetry ", r.nb_trames_TLM, " ", o.str(), "[", r.frame.status(), "] of [", r.line.line, "]");
  }
  void on_gga(const GgaRecord& r) override {
    add("gga ", r.end, " ", r.fields.hh, r.fields.mm, r.fields.ss, " ", r.time, " ", r.signed_latitude, " ",
        r.signed_longitude, " ", r.altitude, " ", r.vitesse_verticale, " ", r.utm.easting, " ", r.utm.northing, " ",
        r.fix.nb_trames_GPGGA_recues, "/", r.fix.nb_trames_GPGGA_valides, " of [", r.line.line, "]");
  }
  void on_aprs(const AprsRecord& r) override {
    add("aprs ", r.nb_trames_APRS, " ", r.report.latitude(), " ", r.report.longitude(), " ",
        r.report.altitude_digits(), " ", r.latitude.value_or(-999), " ", r.longitude.value_or(-999), " of [",
        r.line.line, "]");
  }
  void on_rejected(const LineRecord& l, FrameKind k) override { add("rejected ", k, " of [", l.line, "]"); }

 private:
  template <typename... Parts>
  void add(const Parts&... parts) {
    std::ostringstream o;
    o.precision(17);
    (o << ... << parts);
    log_.push_back(o.str());
  }
  std::vector<std::string>& log_;
};

// A line replayed where it lies (view_replayed) makes the very records of the
// same line copied into trame (line_replayed), over lines cut at every
// length, frames with odd bytes and a line that holds all three kinds; the
// records read the line where it lies, during the call only (the buffer is
// overwritten after each line).
TEST(CoreStreamViews, ALineReadInPlaceMakesTheRecordsOfACopiedOne) {
  const std::string all = "12:00:00 " + kTelemetry + " " + kGga + " " + kAprs;
  std::vector<std::string> lines = {"Fichier de telemesure  station sol VORN", "", "12:00:01 " + kBadTelemetry,
                                    "12:00:02 F6XYZ>APRS:" + kAprsNoFix, "12:00:03{{!$GPGGA", "\x1A{{\x80$GPGGA,!"};
  for (std::size_t n = 0; n <= all.size(); ++n) lines.push_back(all.substr(0, n));
  for (std::size_t at = 9; at < all.size(); at += 7) {
    std::string odd = all;
    odd[at] = static_cast<char>(0xB0 + at % 16);
    lines.push_back(odd);
  }
  std::vector<std::string> copied, in_place;
  StationCore a, b;
  RecordDump dump_a(copied), dump_b(in_place);
  a.subscribe(dump_a);
  b.subscribe(dump_b);
  a.replay_started();
  b.replay_started();
  std::string buffer;
  for (const std::string& line : lines) {
    a.line_replayed(line);
    buffer = "xx" + line + "yy";
    b.view_replayed(std::string_view(buffer).substr(2, line.size()));
    buffer.assign(buffer.size(), '#');
    ASSERT_EQ(in_place, copied) << "line [" << line << "]";
    EXPECT_EQ(b.etat.nb_trames_TLM, a.etat.nb_trames_TLM);
    EXPECT_EQ(b.etat.nb_trames_APRS, a.etat.nb_trames_APRS);
    EXPECT_EQ(b.etat.nb_trames_GPGGA_valides, a.etat.nb_trames_GPGGA_valides);
    EXPECT_EQ(b.etat.flag_TLM + b.etat.flag_GPGGA + b.etat.flag_APRS, 0) << "cleared after the line";
  }
  EXPECT_GT(copied.size(), lines.size() * 2) << "the lines hold frames";
}

}  // namespace
}  // namespace vorn::station
