/*
 * Fills one reused line record from a link, merged or replayed line, decodes the line's frames
 * into the core's own places and passes both to the consumers. Link lines go through on_line and
 * then deliver; replayed ones go to deliver_line in one call. The records view the current line's
 * text, so that text must stay unchanged until delivery returns. line_arrived and decode_arrived
 * split the link path in two, and the number from the first ties the halves together.
 */
#include "station/station_core.h"

#include <algorithm>

#include "station/frame_classifier.h"

namespace vorn::station {

StationCore::StationCore() : gga_{.line = line_, .fields = {}, .utm = {}, .fix = {}} {}

// Removes every entry for c; the delivery loops walk consumers_ directly, so this must not run
// inside a delivery.
void StationCore::unsubscribe(Consumer& c) {
  consumers_.erase(std::remove(consumers_.begin(), consumers_.end(), &c), consumers_.end());
}

void StationCore::connection_opened() {
  connection_resets(etat, count_);
  // Seconds of the day start at 0, so -1 lies before any fix of the new session.
  latest_fix_time_ = -1;
  for (Consumer* c : consumers_) c->on_session(SessionStart::Connection);
}

void StationCore::replay_started() {
  replay_resets(etat, count_);
  etat.clear_flags();
  latest_fix_time_ = -1;
  replay_start_ = Clock::now();
  for (Consumer* c : consumers_) c->on_session(SessionStart::Replay);
}

void StationCore::line_received(std::string& line, std::string_view time_of_day) {
  etat.trame.swap(line);
  line.clear();
  // The line's frames are decoded into the core's own places before the
  // consumers see the line: that reads nothing and changes nothing they see.
  const std::uint8_t found = decode_line(etat, etat.trame, places(), projection_);
  etat.heure_trame.assign(time_of_day);
  // line_ keeps views of both strings, so trame and heure_trame must hold their final text first.
  set_line(etat.trame, LineSource::Link, etat.heure_trame);
  number_line(count_, line_);
  for (Consumer* c : consumers_) c->on_line(line_);
  deliver(found);
}

void StationCore::line_merged(std::string_view line, std::string_view time_of_day) {
  // line_received empties the string it is given, so it gets a copy.
  std::string taken(line);
  merged_line_ = true;
  line_received(taken, time_of_day);
  merged_line_ = false;
}

long StationCore::line_arrived(std::string_view line, std::string_view time_of_day) {
  set_line(line, LineSource::Link, time_of_day);
  number_line(count_, line_);
  for (Consumer* c : consumers_) c->on_line(line_);
  return line_.number;
}

void StationCore::decode_arrived(std::string& line, std::string_view time_of_day, long number) {
  etat.trame.swap(line);
  line.clear();
  const std::uint8_t found = decode_line(etat, etat.trame, places(), projection_);
  etat.heure_trame.assign(time_of_day);
  set_line(etat.trame, LineSource::Link, etat.heure_trame);
  // The number from line_arrived is reused; number_line here would count the line twice.
  line_.number = number;
  line_.session_line = count_.session;
  deliver(found);
}

void StationCore::line_replayed(std::string_view line) {
  etat.trame.assign(line);
  trame_replayed();
}

void StationCore::trame_replayed() { view_replayed(etat.trame); }

void StationCore::view_replayed(std::string_view line) {
  const std::uint8_t found = decode_line(etat, line, places(), projection_);
  line_.line = line;
  line_.journal_time = journal_time_of(line);
  line_.received = replay_start_;
  line_.source = LineSource::Replay;
  number_line(count_, line_);
  deliver_line(etat, line_, frames_of(found, places()), gga_, consumers_, projection_);
  etat.clear_flags();
}

void StationCore::classify() { classify_frame(etat); }

void StationCore::dispatch() { deliver(decode_frames(etat, etat.trame, places(), projection_)); }

inline void StationCore::deliver(std::uint8_t found) {
  deliver_records(etat, line_, frames_of(found, places()), gga_, consumers_, projection_,
                  merged_line_ ? &latest_fix_time_ : nullptr);
}

void StationCore::set_line(std::string_view line, LineSource source, std::string_view journal_time) {
  line_.line = line;
  line_.journal_time = journal_time;
  line_.received = Clock::now();
  line_.source = source;
}

}  // namespace vorn::station
