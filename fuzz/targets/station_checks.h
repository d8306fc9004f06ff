#pragma once
// What every fuzz target checks about a line once it reaches the decoders:
// the classifier's marks against a plain search of the line, each decoder's
// result against the frame layout it reads, and the station core's stream
// (one record per kind found, in the fixed order, with the counters and the
// fix group moved as they must). A failed check aborts, so that libFuzzer
// keeps the input that caused it.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/targets/fuzz_check.h"
#include "station/station_state.h"
#include "decoders/aprs.h"
#include "decoders/telemetry.h"
#include "gps/fix_group.h"
#include "gps/utm.h"
#include "station/consumer.h"
#include "station/station_core.h"

namespace vorn::fuzz {

// After classify_frame on a state whose flags were cleared: each flag is set
// exactly when its marker occurs, and its start is that of the last one.
void check_classification(const StationState& s);

// Each decoder's result against the layout of its frame at that start.
void check_telemetry(std::string_view trame, int debut_TLM, const std::optional<TelemetryFrame>& f);
void check_aprs(std::string_view trame, int debut_APRS, const AprsReport& r);
// `before` is the fix group before the sentence, `r` the core's record of it
// (its fix group is the one after); the texts the window makes of the
// record are made too.
void check_gga(const gps::FixGroup& before, std::string_view trame, int debut_GPGGA, const station::GgaRecord& r);

// The projection of any finite position: finite results, zone 1..60, the band
// letter from the table of its hemisphere, easting and northing within the
// bounds of a zone.
void check_utm(double lat_deg, double lon_deg, const gps::UtmPoint& p);

// A consumer of the core's stream that checks each line as the core hands it
// over (its classification) and each record against its frame, with the
// texts the window makes of them. Call line_done() after each line: every
// kind whose flag was raised gave exactly one record or rejection, in the
// order telemetry, GGA, APRS.
class StreamChecks : public station::Consumer {
 public:
  explicit StreamChecks(const station::StationCore& core) : core_(core) {}
  void on_line(const station::LineRecord& l) override;
  void on_telemetry(const station::TelemetryRecord& r) override;
  void on_gga(const station::GgaRecord& r) override;
  void on_aprs(const station::AprsRecord& r) override;
  void on_rejected(const station::LineRecord& l, station::FrameKind kind) override;
  void line_done();

 private:
  void arrive(int stage, const station::LineRecord& l);

  const station::StationCore& core_;
  StationState before_;  // the state when the line was handed over
  const station::LineRecord* line_ = nullptr;
  int stage_ = 0;  // 1 telemetry, 2 GGA, 3 APRS: the last kind that arrived for the line
  int kinds_ = 0;  // bit per kind that arrived
};

}  // namespace vorn::fuzz
