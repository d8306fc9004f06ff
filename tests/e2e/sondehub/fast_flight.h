#pragma once
// A climbing payload whose GPS gives ten fixes a second, each followed by a
// telemetry frame: fed at its own pace, a flight of a few hundred fixes
// takes the station tens of seconds while every fix keeps the station's
// clock (so that each is accepted as a live one is). And the positions a
// station accepts from its journals, read back through the same core.
#include <string>
#include <vector>

namespace sondehub_test {

// `fixes` GGA sentences from `start_utc` (seconds of the UTC day) every
// 0.1 s, each followed by a frame; no line ends.
std::vector<std::string> fast_flight(double start_utc, int fixes);

// Seconds of the UTC day of the fixes accepted from these journals (each a
// connection of its own), in order.
std::vector<double> accepted_fix_times(const std::vector<std::string>& journal_files);

// Seconds of the UTC day of an ISO 8601 time ("...T10:00:00.250000Z"); -1 when it does not read.
double utc_of_day(const std::string& iso);

}  // namespace sondehub_test
