/*
 * Feeds journal lines to the station core and passes on what comes back. The core reports to the
 * SinkFeed subscribed at construction, which counts each outcome in the summary and hands the
 * records worth writing to the sink. The in_journal_ flag keeps the sink's begin_journal and
 * end_journal calls in pairs, whichever way the lines come in.
 */
#include "tools/vorn-decode/decoder.h"

#include "text/text_file.h"

namespace vorn::decode {

Decoder::Decoder(FrameSink& sink) : feed_(sink) {
  core_.set_projection(sink.needs_projection());
  core_.subscribe(feed_);
}

void Decoder::begin_journal(const JournalInfo& info) {
  if (in_journal_) end_journal();
  core_.replay_started();
  in_journal_ = true;
  feed_.sink().begin_journal(info);
}

void Decoder::end_journal() {
  if (!in_journal_) return;
  // Cleared before the sink is called: if the sink throws, a second end_journal does not reach it
  // again.
  in_journal_ = false;
  feed_.sink().end_journal();
}

void Decoder::decode_line(std::string_view line) {
  // A line that comes before any begin_journal opens a journal named as standard input, with index
  // 0 and day 0.
  if (!in_journal_) begin_journal(JournalInfo{0, "-", 0});
  core_.line_replayed(line);
}

void Decoder::decode(vcl::TextReader& reader, const JournalInfo& info) {
  begin_journal(info);
  try {
    std::string_view line;
    while (reader.next_line_view(line)) core_.view_replayed(line);
  } catch (...) {
    end_journal();
    throw;
  }
  end_journal();
}

void SinkFeed::on_telemetry(const station::TelemetryRecord& r) {
  ++summary_.tlm_decoded;
  sink_.telemetry(r);
}

// A fix whose altitude does not convert still goes to the sink, so a format must expect such a
// record; refused sentences and those without a fix are only counted.
void SinkFeed::on_gga(const station::GgaRecord& r) {
  switch (r.end) {
    case station::GgaEnd::Rejected:
    case station::GgaEnd::QualityNotANumber: ++summary_.gga_rejected; return;
    case station::GgaEnd::NoFix: ++summary_.gga_no_fix; return;
    case station::GgaEnd::AltitudeNotANumber: ++summary_.gga_no_altitude; break;
    case station::GgaEnd::Complete: ++summary_.gga_decoded; break;
  }
  sink_.gga(r);
}

void SinkFeed::on_aprs(const station::AprsRecord& r) {
  if (r.report.outcome == AprsOutcome::NoFix) {
    ++summary_.aprs_no_fix;
    return;
  }
  ++summary_.aprs_decoded;
  sink_.aprs(r);
}

void SinkFeed::on_rejected(const station::LineRecord&, station::FrameKind kind) {
  if (kind == station::FrameKind::Telemetry) ++summary_.tlm_rejected;
  if (kind == station::FrameKind::Aprs) ++summary_.aprs_rejected;
}

Summary& operator+=(Summary& a, const Summary& b) {
  a.lines += b.lines;
  a.tlm_decoded += b.tlm_decoded;
  a.tlm_rejected += b.tlm_rejected;
  a.gga_decoded += b.gga_decoded;
  a.gga_no_fix += b.gga_no_fix;
  a.gga_no_altitude += b.gga_no_altitude;
  a.gga_rejected += b.gga_rejected;
  a.aprs_decoded += b.aprs_decoded;
  a.aprs_no_fix += b.aprs_no_fix;
  a.aprs_rejected += b.aprs_rejected;
  return a;
}

}  // namespace vorn::decode
