#pragma once
// Where decoded records go to be written: a sink of the telemetry frames, the
// GGA fixes and the APRS reports, journal by journal, in the order of the
// stream. Each output format is one (rows/output.h).
#include <cstdint>
#include <string>

#include "station/records.h"

namespace vorn::decode {

struct JournalInfo {
  int index = 0;          // order of the input, from 0
  std::string name;       // as given on the command line ("-" for standard input)
  std::int64_t utc_day = 0;  // UTC date of the journal's first fix, days since 1970-01-01
};

// What an output format does with the records. It receives the telemetry
// frames that decoded, the GGA sentences that carried a position (quality
// other than "0"), and the APRS reports with a position.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void begin_journal(const JournalInfo&) {}
  virtual void telemetry(const station::TelemetryRecord&) {}
  virtual void gga(const station::GgaRecord&) {}
  virtual void aprs(const station::AprsRecord&) {}
  virtual void end_journal() {}
  virtual void finish() {}
  // Whether the format writes the UTM values or the distances of the GGA
  // fixes; a format that does not spares the station core their work.
  virtual bool needs_projection() const { return true; }
};

}  // namespace vorn::decode
