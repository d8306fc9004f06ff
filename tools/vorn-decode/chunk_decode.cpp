/*
 * Splits the replay of a journal into work that each chunk can do alone and work that needs the
 * chunks before it. The first pass cuts and classifies the lines and fills the chunk's lists; the
 * sequencer then stamps the chunk with the counters and fix group that hold before its first line;
 * delivery rebuilds each record from both. The lists carry no line index: they pair up with the
 * lines only through the marks and their order, so the first pass and the delivery must treat
 * marks alike.
 */
#include "tools/vorn-decode/chunk_decode.h"

#include <algorithm>

#include "station/frame_classifier.h"
#include "station/station_core.h"
#include "text/journal_lines.h"

namespace vorn::decode {

void decode_chunk(DecodedChunk& c, StationState& st, bool projection) {
  // The chunk is used again turn after turn, so whatever the previous turn left is emptied first.
  // The frames list is not cleared: setting frame_count to 0 is enough, and its slots are
  // overwritten.
  c.lines.clear();
  c.frame_count = 0;
  c.reports.clear();
  c.sentences.clear();
  c.aprs_positions = 0;
  c.projection = projection;
  // Room for the lines of a chunk of short lines at once, rather than grown
  // by steps on each thread's first chunks (a journal's lines are 40 to 80
  // bytes); the capacity stays for the chunk's next turns.
  c.lines.reserve(c.bytes.size() / 40 + 1);
  const char* const base = c.bytes.data();
  vcl::for_each_journal_line(c.bytes, [&](std::string_view line) {
    ChunkLine l;
    l.begin = static_cast<std::uint32_t>(line.data() - base);
    l.size = static_cast<std::uint32_t>(line.size());
    // As the core replays a line: its flags cleared, then classified, where
    // the chunk holds it.
    st.clear_flags();
    classify_frame(st, line);
    if (st.flag_TLM == 1) {
      l.marks |= kMarkTelemetry;
      // Grows to 64 slots, then doubles: 64, 128, 256. The frame is decoded straight into the slot
      // at frame_count, and a rejected one does not advance the count, so the next frame takes
      // over the same slot.
      if (c.frame_count == c.frames.size()) c.frames.resize(std::max<std::size_t>(64, 2 * c.frames.size()));
      if (decode_telemetry(line, st.debut_TLM, c.frames[c.frame_count])) {
        l.marks |= kMarkTelemetryDecoded;
        ++c.frame_count;
      }
    }
    if (st.flag_GPGGA == 1) {
      l.marks |= kMarkGga;
      // Views into c.bytes.
      station::GgaSentence& g = c.sentences.emplace_back(station::parse_gga(line, st.debut_GPGGA));
      if (projection) station::project_gga(g);
    }
    if (st.flag_APRS == 1) {
      l.marks |= kMarkAprs;
      c.reports.push_back(decode_aprs(line, st.debut_APRS));
      // Counted here because the sequencer moves the APRS counter on by positions only, while the
      // reports list also holds the other outcomes.
      if (c.reports.back().outcome == AprsOutcome::Position) ++c.aprs_positions;
    }
    c.lines.push_back(l);
  });
}

void ChunkSequencer::step(DecodedChunk& c) {
  if (c.first) {
    // Only a new flight loses the run's line count and everything else. The resets below come with
    // every journal, so lines_ runs on across journals of one flight while session_lines_ starts
    // again from 0.
    if (c.new_flight) *this = ChunkSequencer();
    // The resets of a replay start (StationCore::replay_started).
    nb_trames_TLM_ = 0;
    fix_.reset_for_new_session();
    nb_trames_APRS_ = 0;
    session_lines_ = 0;
    replay_start_ = station::Clock::now();
  }
  c.received = replay_start_;
  // Numbers start at 1: with 100 lines before it, a chunk of 50 starts at 101, and lines_ becomes
  // 150 for the next one.
  c.first_number = lines_ + 1;
  c.first_session_line = session_lines_ + 1;
  c.tlm_before = nb_trames_TLM_;
  c.aprs_before = nb_trames_APRS_;
  lines_ += static_cast<long>(c.lines.size());
  session_lines_ += static_cast<long>(c.lines.size());
  nb_trames_TLM_ += static_cast<int>(c.frame_count);
  nb_trames_APRS_ += c.aprs_positions;

  // Copied before the loop moves fix_ on, because deliver() repeats the same steps from this copy.
  // The records made in the loop are thrown away; only the fix group is kept.
  c.fix_before = fix_;
  station::LineRecord line;
  for (const station::GgaSentence& g : c.sentences) {
    station::GgaRecord scratch{.line = line};
    station::gga_fix_step(fix_, g, scratch, c.projection);
  }
}

void begin_session(std::span<station::Consumer* const> consumers) {
  for (station::Consumer* k : consumers) k->on_session(station::SessionStart::Replay);
}

void deliver(DecodedChunk& c, std::span<station::Consumer* const> consumers) {
  station::LineRecord r;
  gps::FixGroup fix = c.fix_before;
  // One cursor for each list, moved on when a line's mark says it has an entry. They do not move
  // together: a rejected telemetry line leaves t where it is, while a NotAReport line still moves
  // a.
  std::size_t t = 0, g = 0, a = 0;
  int nb_trames_TLM = c.tlm_before;
  int nb_trames_APRS = c.aprs_before;
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    const ChunkLine& l = c.lines[i];
    r.line = std::string_view(c.bytes.data() + l.begin, l.size);
    r.journal_time = station::journal_time_of(r.line);
    r.received = c.received;
    r.source = station::LineSource::Replay;
    r.number = c.first_number + static_cast<long>(i);
    r.session_line = c.first_session_line + static_cast<long>(i);
    for (station::Consumer* k : consumers) k->on_line(r);
    if (l.marks & kMarkTelemetry) {
      if (l.marks & kMarkTelemetryDecoded) {
        const station::TelemetryRecord tr{r, c.frames[t++], ++nb_trames_TLM};
        for (station::Consumer* k : consumers) k->on_telemetry(tr);
      } else {
        for (station::Consumer* k : consumers) k->on_rejected(r, station::FrameKind::Telemetry);
      }
    }
    if (l.marks & kMarkGga) {
      station::GgaRecord gr{.line = r};
      station::gga_fix_step(fix, c.sentences[g++], gr, c.projection);
      for (station::Consumer* k : consumers) k->on_gga(gr);
    }
    if (l.marks & kMarkAprs) {
      const AprsReport& report = c.reports[a++];
      if (report.outcome == AprsOutcome::NotAReport) {
        for (station::Consumer* k : consumers) k->on_rejected(r, station::FrameKind::Aprs);
      } else {
        // A report that is not a position carries the counter as it stands and empty coordinates.
        // After 4 positions such a report shows 4, and the next position shows 5.
        station::AprsRecord ar{r, report, nb_trames_APRS, {}, {}};
        if (report.outcome == AprsOutcome::Position) {
          ar.nb_trames_APRS = ++nb_trames_APRS;
          ar.latitude = station::aprs_latitude(report);
          ar.longitude = station::aprs_longitude(report);
        }
        for (station::Consumer* k : consumers) k->on_aprs(ar);
      }
    }
  }
}

}  // namespace vorn::decode
