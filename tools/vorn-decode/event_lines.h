#pragma once
// The events of the station's trackers as JSON lines: one object a line with
// journal_time ("hh:mm:ss"), event ("launch", "burst", ...), source, and the
// values the event carries (utc_seconds, altitude_m, latitude, longitude,
// value) and its detail, in UTF-8.
#include <ostream>
#include <string>
#include <string_view>

#include "station/flight_events.h"

namespace vorn::decode {

// A JSON string of a Latin-1 text, quotes included.
void append_json_text(std::string& out, std::string_view latin1);

// The object of one event, without a line end.
std::string event_json(const station::FlightEvent& e);

// Writes each event it receives as a line of `out`.
class JsonlEventSink : public station::EventSink {
 public:
  explicit JsonlEventSink(std::ostream& out) : out_(out) {}
  void event(const station::FlightEvent& e) override { out_ << event_json(e) << '\n'; }

 private:
  std::ostream& out_;
};

}  // namespace vorn::decode
