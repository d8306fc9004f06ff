#include "station/station_core.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "station/frame_classifier.h"
#include "station/gga_sequence.h"

namespace vorn::station {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The number written by the N bytes at s, digit by digit (N known, so
// without a loop).
template <std::size_t N>
[[gnu::always_inline]] inline int digits_value(const char* s) {
  int v = 0;
  for (std::size_t i = 0; i < N; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// Degrees from D digits of degrees, then 2 of whole minutes and 2 of
// hundredths at `minutes`.
template <std::size_t D>
[[gnu::always_inline]] inline double degrees(const char* deg, const char* minutes, const char* hundredths) {
  return digits_value<D>(deg) + (digits_value<2>(minutes) + digits_value<2>(hundredths) * 0.01) / 60.0;
}

// journal_time_of, inline for the replay's every line.
[[gnu::always_inline]] inline std::string_view time_stamp_of(std::string_view line) {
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
    if (line[2] != ':' || line[5] != ':') return {};
    if (!digit(line[0]) || !digit(line[1]) || !digit(line[3]) || !digit(line[4]) || !digit(line[6]) ||
        !digit(line[7]))
      return {};
  }
  return line.substr(0, 8);
}

}  // namespace

StationCore::StationCore() : gga_{.line = line_, .fields = {}, .utm = {}, .fix = {}} {}

void StationCore::unsubscribe(Consumer& c) {
  consumers_.erase(std::remove(consumers_.begin(), consumers_.end(), &c), consumers_.end());
}

void StationCore::connection_opened() {
  etat.nb_trames_TLM = 0;
  etat.reset_for_new_session();
  session_lines_ = 0;
  latest_fix_time_ = -1;
  for (Consumer* c : consumers_) c->on_session(SessionStart::Connection);
}

void StationCore::replay_started() {
  etat.nb_trames_TLM = 0;
  etat.reset_for_new_session();
  etat.nb_trames_APRS = 0;
  etat.clear_flags();
  session_lines_ = 0;
  latest_fix_time_ = -1;
  replay_start_ = Clock::now();
  for (Consumer* c : consumers_) c->on_session(SessionStart::Replay);
}

void StationCore::line_received(std::string& line, std::string_view time_of_day) {
  etat.trame.swap(line);
  line.clear();
  etat.clear_flags();
  classify();
  etat.heure_trame.assign(time_of_day);
  publish_line(LineSource::Link, etat.heure_trame);
  dispatch();
}

void StationCore::line_merged(std::string_view line, std::string_view time_of_day) {
  std::string taken(line);
  merged_line_ = true;
  line_received(taken, time_of_day);
  merged_line_ = false;
}

long StationCore::line_arrived(std::string_view line, std::string_view time_of_day) {
  ++session_lines_;
  set_line(line, LineSource::Link, time_of_day, ++lines_);
  for (Consumer* c : consumers_) c->on_line(line_);
  return line_.number;
}

void StationCore::decode_arrived(std::string& line, std::string_view time_of_day, long number) {
  etat.trame.swap(line);
  line.clear();
  etat.clear_flags();
  classify();
  etat.heure_trame.assign(time_of_day);
  set_line(etat.trame, LineSource::Link, etat.heure_trame, number);
  dispatch();
}

// The rest of a replayed line's steps, once it is classified.
inline void StationCore::replayed(std::string_view line) {
  ++session_lines_;
  line_.line = line;
  line_.journal_time = time_stamp_of(line);
  line_.received = replay_start_;
  line_.source = LineSource::Replay;
  line_.number = ++lines_;
  line_.session_line = session_lines_;
  for (Consumer* c : consumers_) c->on_line(line_);
  dispatch(line);
  etat.clear_flags();
}

void StationCore::line_replayed(std::string_view line) {
  etat.trame.assign(line);
  trame_replayed();
}

void StationCore::trame_replayed() {
  classify();
  replayed(etat.trame);
}

void StationCore::view_replayed(std::string_view line) {
  classify_frame(etat, line);
  replayed(line);
}

void StationCore::classify() { classify_frame(etat); }

void StationCore::dispatch() { dispatch(etat.trame); }

void StationCore::dispatch(std::string_view line) {
  if (etat.flag_TLM == 1) telemetry(line);
  if (etat.flag_GPGGA == 1) gga(line);
  if (etat.flag_APRS == 1) aprs(line);
}

void StationCore::set_line(std::string_view line, LineSource source, std::string_view journal_time, long number) {
  line_.line = line;
  line_.journal_time = journal_time;
  line_.received = Clock::now();
  line_.source = source;
  line_.number = number;
  line_.session_line = session_lines_;
}

void StationCore::publish_line(LineSource source, std::string_view journal_time) {
  ++session_lines_;
  set_line(etat.trame, source, journal_time, ++lines_);
  for (Consumer* c : consumers_) c->on_line(line_);
}

void StationCore::telemetry(std::string_view line) {
  if (!decode_telemetry(line, etat.debut_TLM, frame_)) {
    for (Consumer* c : consumers_) c->on_rejected(line_, FrameKind::Telemetry);
    return;
  }
  ++etat.nb_trames_TLM;
  const TelemetryRecord r{line_, frame_, etat.nb_trames_TLM};
  for (Consumer* c : consumers_) c->on_telemetry(r);
}

// Back to the values of a new record, except `fields` (gga_decode sets them
// all when the layout check passes) and `fix` (the fix step always sets it).
// A field added to GgaRecord is reset here too: the size check below is a
// reminder.
namespace {
void reset_gga_record(GgaRecord& r) {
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
}  // namespace

void StationCore::gga(std::string_view line) {
  GgaRecord& r = gga_;
  reset_gga_record(r);
  // Decoded straight into the record: the fields are not copied on the way.
  gps::GgaValues g;
  const bool layout = gps::gga_decode(line, etat.debut_GPGGA, r.fields, g);
  if (!layout) r.fields = gps::GgaFields{};
  if (!merged_line_) {
    gga_fix_step(etat, layout, g, nullptr, r, projection_);
  } else {
    // Times of day: one more than half a day before the latest is the next
    // day's (midnight passed), not a late one.
    const bool fix = layout && g.quality && r.fields.q != '0' && g.altitude;
    r.late = fix && latest_fix_time_ >= 0 && g.time <= latest_fix_time_ && g.time > latest_fix_time_ - 43200;
    const double heure = etat.heure_point_precedent;
    const double altitude = etat.altitude_point_precedent;
    gga_fix_step(etat, layout, g, nullptr, r, projection_);
    if (r.late) {
      etat.heure_point_precedent = heure;
      etat.altitude_point_precedent = altitude;
      r.vitesse_verticale = 0;
      r.fix = etat;
    } else if (fix) {
      latest_fix_time_ = g.time;
    }
  }
  for (Consumer* c : consumers_) c->on_gga(r);
}

void StationCore::aprs(std::string_view line) {
  const AprsReport report = decode_aprs(line, etat.debut_APRS);
  if (report.outcome == AprsOutcome::NotAReport) {
    for (Consumer* c : consumers_) c->on_rejected(line_, FrameKind::Aprs);
    return;
  }
  AprsRecord r{line_, report, etat.nb_trames_APRS, {}, {}};
  if (report.outcome == AprsOutcome::Position) {
    r.nb_trames_APRS = ++etat.nb_trames_APRS;
    r.latitude = aprs_latitude(report);
    r.longitude = aprs_longitude(report);
  }
  for (Consumer* c : consumers_) c->on_aprs(r);
}

std::string_view journal_time_of(std::string_view line) { return time_stamp_of(line); }

std::optional<double> aprs_latitude(const AprsReport& r) {
  const std::string_view t = r.latitude();  // dd H mm . mm
  const double v = degrees<2>(t.data(), t.data() + 3, t.data() + 6);
  if (t[2] == 'N') return v;
  if (t[2] == 'S') return -v;
  return std::nullopt;
}

std::optional<double> aprs_longitude(const AprsReport& r) {
  const std::string_view t = r.longitude();  // ddd H mm . mm
  const double v = degrees<3>(t.data(), t.data() + 4, t.data() + 7);
  if (t[3] == 'E') return v;
  if (t[3] == 'W') return -v;
  return std::nullopt;
}

}  // namespace vorn::station
