// The reader of gpsd's reports, on any line:
//  - a report's fields stay in their ranges: a mode 0 to 3, finite
//    coordinates, an altitude only with a 3D fix, a count of devices that
//    is not negative; blanks around the line change nothing;
//  - a TPV report written from numbers of the input (any finite doubles, a
//    mode) reads back as those numbers, exactly, the altitude from "altMSL"
//    or else the older "alt".
// Input: byte 0 chooses the written report's fields, the next 32 bytes its
// numbers; the whole input is the line read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/targets/fuzz_check.h"
#include "platform/gpsd/gpsd_json.h"

namespace {

bool same(const gpsd::Report& a, const gpsd::Report& b) {
  return a.kind == b.kind && a.tpv.mode == b.tpv.mode && a.tpv.latitude_deg == b.tpv.latitude_deg &&
         a.tpv.longitude_deg == b.tpv.longitude_deg && a.tpv.altitude_m == b.tpv.altitude_m &&
         a.devices == b.devices && a.device_active == b.device_active;
}

void check_ranges(const gpsd::Report& r) {
  VORN_FUZZ_CHECK(r.tpv.mode >= 0 && r.tpv.mode <= 3);
  if (r.kind != gpsd::Report::Kind::Tpv) {
    VORN_FUZZ_CHECK(r.tpv.mode == 0 && !r.tpv.latitude_deg && !r.tpv.longitude_deg && !r.tpv.altitude_m);
  }
  if (r.tpv.latitude_deg) VORN_FUZZ_CHECK(std::isfinite(*r.tpv.latitude_deg));
  if (r.tpv.longitude_deg) VORN_FUZZ_CHECK(std::isfinite(*r.tpv.longitude_deg));
  if (r.tpv.altitude_m) VORN_FUZZ_CHECK(std::isfinite(*r.tpv.altitude_m) && r.tpv.mode == 3);
  VORN_FUZZ_CHECK(r.devices >= 0);
  if (r.kind != gpsd::Report::Kind::Devices) VORN_FUZZ_CHECK(r.devices == 0);
  if (r.kind != gpsd::Report::Kind::Device) VORN_FUZZ_CHECK(r.device_active);
}

double finite_of(const std::uint8_t* p) {
  double d = 0;
  std::memcpy(&d, p, sizeof d);
  return std::isfinite(d) ? d : 0.0;
}

void append_number(std::string& out, const char* key, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, ",\"%s\":%.17g", key, v);
  out += buf;
}

void written_tpv(const std::uint8_t* data, std::size_t size) {
  if (size < 33) return;
  const unsigned char how = data[0];
  const double lat = finite_of(data + 1), lon = finite_of(data + 9), msl = finite_of(data + 17),
               alt = finite_of(data + 25);
  const int mode = how & 3;
  std::string line = "{\"class\":\"TPV\",\"device\":\"/dev/ttyUSB0\"";
  if (how & 4) append_number(line, "mode", mode);
  if (how & 8) append_number(line, "lat", lat);
  if (how & 16) append_number(line, "lon", lon);
  if (how & 32) append_number(line, "altMSL", msl);
  if (how & 64) append_number(line, "alt", alt);
  if (how & 128) line += ",\"time\":\"2026-07-14T10:00:00.000Z\",\"track\":null,\"x\":[1,{}]";
  line += '}';
  const gpsd::Report r = gpsd::parse_report(line);
  VORN_FUZZ_CHECK(r.kind == gpsd::Report::Kind::Tpv);
  const int read_mode = (how & 4) ? mode : 0;
  VORN_FUZZ_CHECK(r.tpv.mode == read_mode);
  VORN_FUZZ_CHECK((how & 8) ? r.tpv.latitude_deg == lat : !r.tpv.latitude_deg);
  VORN_FUZZ_CHECK((how & 16) ? r.tpv.longitude_deg == lon : !r.tpv.longitude_deg);
  if (read_mode != 3) {
    VORN_FUZZ_CHECK(!r.tpv.altitude_m);
  } else if (how & 32) {
    VORN_FUZZ_CHECK(r.tpv.altitude_m == msl);
  } else if (how & 64) {
    VORN_FUZZ_CHECK(r.tpv.altitude_m == alt);
  } else {
    VORN_FUZZ_CHECK(!r.tpv.altitude_m);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const gpsd::Report r = gpsd::parse_report(line);
  check_ranges(r);
  const std::string padded = " \t" + std::string(line) + "\r\n ";
  VORN_FUZZ_CHECK(same(gpsd::parse_report(padded), r));
  written_tpv(data, size);
  return 0;
}
