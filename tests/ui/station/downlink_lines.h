#pragma once
// Builders of downlink lines for the window's tests: telemetry frames, GGA
// sentences and APRS position reports, laid out character by character as
// the board, the GPS receiver and the TNC write them.
#include <array>
#include <string>

namespace vorn::testing {

// A telemetry frame: "{{", three free characters, the eight raw values (three
// hex digits each) separated by two free characters, one free character and
// the two status characters.
inline std::string telemetry_frame(const std::array<std::string, 8>& raw, const std::string& status = "OK") {
  std::string f = "{{A1 ";
  for (std::size_t i = 0; i < raw.size(); ++i) {
    f += raw[i];
    f += i + 1 < raw.size() ? "  " : " ";
  }
  return f + status;
}

struct Gga {
  std::string time = "101530.25";
  std::string lat = "4851.2345";
  std::string ns = "N";
  std::string lon = "00221.5678";
  std::string ew = "E";
  std::string q = "1";
  std::string sats = "07";
  std::string hdop = "1.2";
  std::string alt = "135.6";
  std::string tail = ",M,47.3,M,,*6D";  // what follows the altitude

  std::string sentence() const {
    return "$GPGGA," + time + "," + lat + "," + ns + "," + lon + "," + ew + "," + q + "," + sats + "," + hdop + "," +
           alt + tail;
  }
  // The sentence with the checksum of its fields (the tail's own left out):
  // what the features beyond the displays take.
  std::string checked() const {
    std::string s = sentence();
    const std::size_t star = s.rfind('*');
    if (star != std::string::npos) s.resize(star);
    unsigned x = 0;
    for (std::size_t i = 1; i < s.size(); ++i) x ^= static_cast<unsigned char>(s[i]);
    static const char hex[] = "0123456789ABCDEF";
    return s + "*" + hex[x >> 4] + hex[x & 15];
  }
};

// The worked APRS report, with its altitude in feet replaceable.
inline std::string aprs_report(const std::string& altitude_ft = "001234", const std::string& latitude = "4512.34N") {
  return "!" + latitude + "/00123.45EO045/012/A=" + altitude_ft;
}

}  // namespace vorn::testing
