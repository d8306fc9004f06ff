#pragma once
// What every fuzz target checks about a line once it reaches the decoders:
// the classifier's marks against a plain search of the line, and each
// decoder's result against the frame layout it reads, with the same state
// changes the window's decoder shells make. A failed check aborts, so that
// libFuzzer keeps the input that caused it.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "station/station_state.h"
#include "decoders/aprs.h"
#include "decoders/telemetry.h"
#include "gps/fix_group.h"
#include "gps/gga_decoder.h"
#include "gps/utm.h"

#define VORN_FUZZ_CHECK(cond)                                                          \
  do {                                                                                 \
    if (!(cond)) {                                                                     \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);    \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

namespace vorn::fuzz {

// After classify_frame on a state whose flags were cleared: each flag is set
// exactly when its marker occurs, and its start is that of the last one.
void check_classification(const StationState& s);

// Each decoder's result against the layout of its frame at that start.
void check_telemetry(std::string_view trame, int debut_TLM, const std::optional<TelemetryFrame>& f);
void check_aprs(std::string_view trame, int debut_APRS, const AprsReport& r);
// `before` is the fix group handed to decode_gga.
void check_gga(const gps::FixGroup& before, std::string_view trame, int debut_GPGGA, const gps::GgaDecoding& d);

// The projection of any finite position: finite results, zone 1..60, the band
// letter from the table of its hemisphere, easting and northing within the
// bounds of a zone.
void check_utm(double lat_deg, double lon_deg, const gps::UtmPoint& p);

// Runs the decoders whose flags are set, in the order telemetry, GGA, APRS,
// updating the counters and the fix group as the window does, and checks
// every result. Flags are left as they are.
void decode_line(StationState& s);

}  // namespace vorn::fuzz
