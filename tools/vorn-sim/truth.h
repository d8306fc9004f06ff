#pragma once
// What really happened in a simulated flight, as JSON with the names of
// vorn-decode's --summary: launch_utc, burst_utc, burst_altitude_m,
// burst_latitude, burst_longitude, max_altitude_m, landing_utc,
// landing_latitude, landing_longitude, ascent_rate_m_s, descent_rate_m_s,
// duration_s (times in UTC seconds of the day, null for what did not happen).
#include <string>

#include "tools/vorn-sim/flight.h"

namespace vornsim {

// `utc0`: UTC time of the start of the simulation, seconds; `ground_alt`: the
// launch and landing altitude, metres.
std::string truth_json(const FlightTruth& truth, double utc0, double ground_alt);

// Writes it to `file` (through a temporary file beside it, renamed).
bool write_truth(const std::string& file, const FlightTruth& truth, double utc0, double ground_alt);

}  // namespace vornsim
