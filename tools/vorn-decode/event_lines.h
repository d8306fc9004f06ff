#pragma once
// The events of the station's trackers as JSON lines: one object a line with
// journal_time ("hh:mm:ss"), event ("launch", "burst", ...), source, and the
// values the event carries (age_s for the age of the data, value, utc_seconds,
// altitude_m, latitude, longitude) and its detail, in UTF-8.
#include <ostream>
#include <string>
#include <string_view>

#include "station/flight_events.h"

namespace vorn::decode {

// A JSON string of a Latin-1 text, quotes included.
void append_json_text(std::string& out, std::string_view latin1);

// The object of one event, without a line end.
std::string event_json(const station::FlightEvent& e);

}  // namespace vorn::decode
