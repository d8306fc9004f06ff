#pragma once
// Headless decoding of journals: every line goes through the station core,
// as in a replay, and each decoded frame's record is handed to a sink instead
// of being shown.
//
// One Decoder is one run of the station: each journal starts like a replay
// (frame counters, valid-fix count and total distance back to 0, so its
// first valid fix is the start point again), while what a run keeps across
// replays (the start time, the received and conforming sentence counts) is
// kept from one journal to the next.
#include <cstdint>
#include <string>
#include <string_view>

#include "rows/frame_sink.h"
#include "station/station_core.h"

namespace vcl {
class TextReader;
}

namespace vorn::decode {

struct Summary {
  long lines = 0;  // lines read, headers included
  long tlm_decoded = 0, tlm_rejected = 0;
  long gga_decoded = 0;      // with position and altitude
  long gga_no_fix = 0;       // quality "0"
  long gga_no_altitude = 0;  // position decoded, altitude text does not convert
  long gga_rejected = 0;     // layout check failed, or quality not a digit
  long aprs_decoded = 0, aprs_no_fix = 0, aprs_rejected = 0;
};

Summary& operator+=(Summary& a, const Summary& b);

// What an output takes from the core's stream: the frames its sink writes,
// and the counts of the summary. The Decoder reads the core through one;
// vorn-decode's threads each read their pieces of the stream through their
// own.
class SinkFeed : public station::Consumer {
 public:
  explicit SinkFeed(FrameSink& sink) : sink_(sink) {}
  FrameSink& sink() { return sink_; }
  const Summary& summary() const { return summary_; }
  Summary& summary() { return summary_; }

  void on_line(const station::LineRecord&) override { ++summary_.lines; }
  void on_telemetry(const station::TelemetryRecord& r) override;
  void on_gga(const station::GgaRecord& r) override;
  void on_aprs(const station::AprsRecord& r) override;
  void on_rejected(const station::LineRecord&, station::FrameKind kind) override;

 private:
  FrameSink& sink_;
  Summary summary_;
};

class Decoder {
 public:
  explicit Decoder(FrameSink& sink);

  // Starts a journal, with the resets of a replay start.
  void begin_journal(const JournalInfo& info);
  // Decodes one line read from the journal (without its line end).
  void decode_line(std::string_view line);
  void end_journal();
  // Reads a whole journal with the station's reading rules, between
  // begin_journal and end_journal. A read error (vcl::EInOutError) goes up
  // after end_journal; the lines read so far stay decoded.
  void decode(vcl::TextReader& reader, const JournalInfo& info);
  void finish() { feed_.sink().finish(); }
  // Another reader of the core's stream, after the output's (one line of
  // wiring for a new consumer, as in the window). It may read every value of
  // the records, so the core works them all out again.
  void subscribe(station::Consumer& c) {
    core_.set_projection(true);
    core_.subscribe(c);
  }

  const Summary& summary() const { return feed_.summary(); }
  // The core's state (the lines of decode() are read where the reader holds
  // them: trame is not one of them).
  const StationState& state() const { return core_.etat; }

 private:
  SinkFeed feed_;
  station::StationCore core_;
  bool in_journal_ = false;
};

}  // namespace vorn::decode
