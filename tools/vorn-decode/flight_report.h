#pragma once
// The report of a flight that --summary prints: one JSON object with the
// phase, the summary's values (UTC times in seconds of the day, null for what
// did not happen), the fixes accepted and refused (refusals: the count of
// each reason), the payload's APRS callsign (null while not known) and the
// APRS positions of other sources, what the tracker lacks, and the events.
#include <string>

#include "station/flight_phase.h"

namespace vorn::decode {

std::string flight_report_json(const station::FlightSnapshot& s);

}  // namespace vorn::decode
