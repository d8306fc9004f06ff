#pragma once
// GGA sentences made from numbers, in the layout the station decodes
// (ddmm.mmmm and dddmm.mmmm, one decimal of altitude), with their checksum.
#include <cmath>
#include <cstdio>
#include <string>

namespace vorn::testing {

inline std::string with_checksum(const std::string& body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return "$" + body + tail;
}

// `utc`: "hhmmss.cc"; degrees signed (north, east positive); `altitude`: the
// altitude field as it stands ("30000.0", or a text that does not convert).
inline std::string gga_line(const char* utc, double lat_deg, double lon_deg, const std::string& altitude,
                            char quality = '1') {
  const double alat = std::fabs(lat_deg), alon = std::fabs(lon_deg);
  const int lat_d = int(alat), lon_d = int(alon);
  char body[160];
  std::snprintf(body, sizeof body, "GPGGA,%s,%02d%07.4f,%c,%03d%07.4f,%c,%c,07,1.2,%s,M,47.3,M,,", utc, lat_d,
                (alat - lat_d) * 60.0, lat_deg < 0 ? 'S' : 'N', lon_d, (alon - lon_d) * 60.0,
                lon_deg < 0 ? 'W' : 'E', quality, altitude.c_str());
  return with_checksum(body);
}

}  // namespace vorn::testing
