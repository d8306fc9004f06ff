#pragma once
// An event of the trackers as one JSON object (UTF-8, no line end), the same
// line wherever events are written: the events file beside a journal and
// vorn-decode --events, so that a connection's events file and the events of
// its journal's replay read alike. Members, in order: journal_time
// ("hh:mm:ss"), event ("stale", "launch", ...), source, then what the event
// carries: age_s (the age of the data, for stale, lost and silence) or value
// (the value that raised an alarm), utc_seconds, altitude_m, latitude,
// longitude, detail. A number that is not finite is written null. Plain C++.
#include <string>

#include "station/flight_events.h"

namespace vorn::station {

std::string event_line(const FlightEvent& e);

}  // namespace vorn::station
