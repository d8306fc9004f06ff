// The three decoders alone, on one line: each runs at the start the
// classifier gives it, and its result is checked against the layout of its
// frame. The GGA sentence runs twice through the core's sequence so that the second
// pass meets a fix group that already holds a fix, and its fix values go
// through the UTM projection.
#include <cstddef>
#include <cstdint>
#include <string>

#include "station/frame_classifier.h"
#include "fuzz/targets/station_checks.h"
#include "gps/gga.h"
#include "station/gga_sequence.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StationState s;
  s.trame.assign(reinterpret_cast<const char*>(data), size);
  classify_frame(s);
  fuzz::check_classification(s);

  if (s.flag_TLM == 1) fuzz::check_telemetry(s.trame, s.debut_TLM, decode_telemetry(s.trame, s.debut_TLM));
  if (s.flag_APRS == 1) fuzz::check_aprs(s.trame, s.debut_APRS, decode_aprs(s.trame, s.debut_APRS));
  if (s.flag_GPGGA == 1) {
    if (const std::optional<gps::GgaFields> f = gps::gga_fields(s.trame, s.debut_GPGGA)) {
      const double lat = gps::signed_latitude(*f);
      const double lon = gps::signed_longitude(*f);
      fuzz::check_utm(lat, lon, gps::utm_project(lat, lon));
      (void)gps::minute_decimals_in_seconds(f->lat_mmmm);
    }
    gps::FixGroup g;
    station::LineRecord line;
    line.line = s.trame;
    for (int pass = 0; pass < 2; ++pass) {
      const gps::FixGroup before = g;
      station::GgaRecord r{line};
      station::gga_fix_step(g, station::parse_gga(s.trame, s.debut_GPGGA), r);
      fuzz::check_gga(before, s.trame, s.debut_GPGGA, r);
    }
  }
  return 0;
}
