#pragma once
// The stream of records, as every reader of lines hands it on: the line
// numbers, the resets at the start of a connection or of a journal, and each
// line's records in the fixed order telemetry, GGA, APRS with the frame
// counters and the fix-group step. The station core runs it line after line;
// vorn-decode's threads run it over each chunk from the counters that the
// chunks before left (record_stream carries nothing else from line to line).
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "gps/fix_group.h"
#include "station/consumer.h"
#include "station/gga_sequence.h"
#include "station/line_decode.h"
#include "station/records.h"

namespace vorn::station {

// The lines taken: LineRecord::number and session_line of the last one.
struct LineCount {
  long number = 0;
  long session = 0;
};

// The next line's numbers.
[[gnu::always_inline]] inline void number_line(LineCount& n, LineRecord& r) {
  r.number = ++n.number;
  r.session_line = ++n.session;
}

// The resets of the opening of a serial connection: nb_trames_TLM,
// nb_trames_GPGGA_valides and distance_totale_parcourue to 0, the session's
// line count too; nb_trames_APRS is kept.
inline void connection_resets(StreamCounters& s, LineCount& n) {
  s.nb_trames_TLM = 0;
  s.reset_for_new_session();
  n.session = 0;
}

// The resets of a replay start, that is of each journal read: those of a
// connection, and nb_trames_APRS to 0.
inline void replay_resets(StreamCounters& s, LineCount& n) {
  connection_resets(s, n);
  s.nb_trames_APRS = 0;
}

namespace detail {

template <std::size_t N>
[[gnu::always_inline]] inline int digits_value(const char* s) {
  int v = 0;
  for (std::size_t i = 0; i < N; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// Degrees from D digits of degrees, then 2 of whole minutes and 2 of
// hundredths.
template <std::size_t D>
[[gnu::always_inline]] inline double degrees(const char* deg, const char* minutes, const char* hundredths) {
  return digits_value<D>(deg) + (digits_value<2>(minutes) + digits_value<2>(hundredths) * 0.01) / 60.0;
}

inline bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace detail

// The time stamp of a journal record: "hh:mm:ss" followed by a blank at the
// start of the line, or nothing.
[[gnu::always_inline]] inline std::string_view journal_time_of(std::string_view line) {
  if (line.size() < 9 || line[8] != ' ') return {};
  if constexpr (std::endian::native == std::endian::little) {
    // The eight bytes in one word, the first in the lowest byte: XOR with
    // "00:00:00" leaves 0 to 9 in a digit's place and 0 in a colon's; a byte
    // below 0x80 plus 0x76 (a digit's place) or 0x7F (a colon's) reaches
    // 0x80 beyond that, without a carry into the next byte.
    std::uint64_t w;
    std::memcpy(&w, line.data(), 8);
    const std::uint64_t x = w ^ 0x30303A30303A3030ULL;
    const std::uint64_t t = x & 0x7F7F7F7F7F7F7F7FULL;
    if (((t + 0x76767F76767F7676ULL) | x) & 0x8080808080808080ULL) return {};
  } else {
    using detail::digit;
    if (line[2] != ':' || line[5] != ':') return {};
    if (!digit(line[0]) || !digit(line[1]) || !digit(line[3]) || !digit(line[4]) || !digit(line[6]) ||
        !digit(line[7]))
      return {};
  }
  return line.substr(0, 8);
}

// Degrees of the APRS position texts as the report decoder keeps them
// ("45N12.34", "001E23.45"); nothing for a hemisphere letter other than
// N/S or E/W.
inline std::optional<double> aprs_latitude(const AprsReport& r) {
  const std::string_view t = r.latitude();  // dd H mm . mm
  const double v = detail::degrees<2>(t.data(), t.data() + 3, t.data() + 6);
  if (t[2] == 'N') return v;
  if (t[2] == 'S') return -v;
  return std::nullopt;
}

inline std::optional<double> aprs_longitude(const AprsReport& r) {
  const std::string_view t = r.longitude();  // ddd H mm . mm
  const double v = detail::degrees<3>(t.data(), t.data() + 4, t.data() + 7);
  if (t[3] == 'E') return v;
  if (t[3] == 'W') return -v;
  return std::nullopt;
}

// Back to the values of a new record, except `line`, `fields` (set by the
// delivery) and `fix` (the fix step always sets it): a record kept from one
// sentence to the next is reset here, where a new one would fill its ~500
// bytes with zeros first. A field added to GgaRecord is reset here too: the
// size check is a reminder.
[[gnu::always_inline]] inline void reset_gga_record(GgaRecord& r) {
  static_assert(sizeof(GgaRecord) == 504, "a field added to GgaRecord: reset it in reset_gga_record");
  r.end = GgaEnd::Rejected;
  r.quality = 0;
  r.time = 0;
  r.start_time_taken = false;
  r.latitude = 0;
  r.longitude = 0;
  r.signed_latitude = 0;
  r.signed_longitude = 0;
  r.altitude = 0;
  r.vitesse_verticale = 0;
  r.utm = gps::UtmPoint{};
  r.start_point = false;
  r.distance_du_point_de_depart = 0;
  r.distance_point_precedent = 0;
  r.late = false;
}

// The consumers a stream is handed to: any range of Consumer pointers. A
// pass that only carries the counters on hands it to nobody (NoConsumers).
struct NoConsumers {
  static Consumer* const* begin() { return nullptr; }
  static Consumer* const* end() { return nullptr; }
};

// How a stream's GGA fixes step the fix group: as each line comes (nullptr),
// or as a merged stream of a receiving network (the UTC time of its latest
// fix taken, -1 for none: see merged_fix_step).
using MergedFixTime = double*;

// The records of one line, in the fixed order telemetry, GGA, APRS, each
// with its counter or its fix-group step, to `consumers`. `gga` is the
// caller's record of GGA sentences (its line is `line`), reused from one
// sentence to the next; a record lives for its call only.
template <class Consumers>
[[gnu::always_inline]] inline void deliver_records(StreamCounters& s, const LineRecord& line, const LineFrames& f,
                                                   GgaRecord& gga, const Consumers& consumers, bool projection,
                                                   MergedFixTime merged = nullptr) {
  if (f.found & kFoundTelemetry) {
    if (f.found & kTelemetryDecoded) {
      ++s.nb_trames_TLM;
      const TelemetryRecord r{line, *f.frame, s.nb_trames_TLM};
      for (Consumer* c : consumers) c->on_telemetry(r);
    } else {
      for (Consumer* c : consumers) c->on_rejected(line, FrameKind::Telemetry);
    }
  }
  if (f.found & kFoundGga) {
    const GgaSentence& g = *f.sentence;
    reset_gga_record(gga);
    if (g.fields) gga.fields = *g.fields;
    else gga.fields = gps::GgaFields{};
    const gps::UtmPoint* utm = g.utm ? &*g.utm : nullptr;
    if (merged) merged_fix_step(s, g.fields.has_value(), g, utm, gga, projection, *merged);
    else gga_fix_step(s, g.fields.has_value(), g, utm, gga, projection);
    for (Consumer* c : consumers) c->on_gga(gga);
  }
  if (f.found & kFoundAprs) {
    const AprsReport& report = *f.report;
    if (report.outcome == AprsOutcome::NotAReport) {
      for (Consumer* c : consumers) c->on_rejected(line, FrameKind::Aprs);
    } else {
      AprsRecord r{line, report, s.nb_trames_APRS, {}, {}};
      if (report.outcome == AprsOutcome::Position) {
        r.nb_trames_APRS = ++s.nb_trames_APRS;
        r.latitude = aprs_latitude(report);
        r.longitude = aprs_longitude(report);
      }
      for (Consumer* c : consumers) c->on_aprs(r);
    }
  }
}

// A line and its records: on_line, then deliver_records.
template <class Consumers>
[[gnu::always_inline]] inline void deliver_line(StreamCounters& s, const LineRecord& line, const LineFrames& f,
                                                GgaRecord& gga, const Consumers& consumers, bool projection) {
  for (Consumer* c : consumers) c->on_line(line);
  deliver_records(s, line, f, gga, consumers, projection);
}

}  // namespace vorn::station
