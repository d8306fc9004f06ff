#pragma once
// The real flights that the developers share beside the source tree (the
// folder `shared/flights` next to it: journals and their truth.json), read in
// place and never copied into the tree, and the variants the tests make of a
// journal (a receiver's cold start before it, an altitude shift, damaged
// fixes, a cut, other transmitters beaconing). Tests skip when the folder is
// absent.
#include <optional>
#include <string>
#include <vector>

namespace vorn::testing {

// The folder: $VORN_REAL_FLIGHTS, else shared/flights beside the source tree
// (or beside the folder of worktrees it stands in); empty when none exists.
std::string real_flights_dir();

// One moment of a flight's truth.
struct TruthPoint {
  long index = 0;  // of the fix in the journal, header not counted
  double utc = 0;  // seconds of the day
  double latitude = 0, longitude = 0, altitude = 0;
};
struct FlightTruth {
  TruthPoint launch, burst, land;
  double pad = 0;  // m
};
// The truth of flight `name` ("eoss322") from truth.json.
std::optional<FlightTruth> flight_truth(const std::string& dir, const std::string& name);

// A journal record "hh:mm:ss $GPGGA,...*CS" split into what the variants change.
struct GgaRecordLine {
  std::string stamp;                // "hh:mm:ss"
  std::vector<std::string> fields;  // of the sentence, "$GPGGA" first, the checksum left out
};
// The records of a journal (its header dropped, CR LF ends taken off);
// a line that is no GGA sentence keeps its text in fields[0] alone.
std::vector<GgaRecordLine> journal_records(const std::string& journal);
// The record's line with its checksum made again.
std::string record_line(const GgaRecordLine& r);
// The journal's text: the header, then the lines, CR LF.
std::string journal_text(const std::vector<std::string>& lines);

// The NMEA checksum of the bytes of a sentence between '$' and '*'.
std::string nmea_sum(const std::string& body);
// "ddmm.mmmm" / "dddmm.mmmm" of a coordinate's absolute value, and the degrees of one.
std::string nmea_angle(double degrees, int degree_digits);
double angle_of(const std::string& field, const std::string& hemisphere);
// "hh:mm:ss" of seconds of the day, and back.
std::string hms(double utc);
double seconds_of(const std::string& hh_mm_ss);

}  // namespace vorn::testing
