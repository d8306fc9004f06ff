/*
 * Makes a synthetic flight for the upload tests and gives the reference to compare the server's
 * content with. The flight is a list of sentence and frame pairs without line ends, which the
 * caller adds. For the reference, journals are replayed through the station's own core, so its
 * acceptance rules decide which fixes count.
 */
#include "tests/e2e/sondehub/fast_flight.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "station/accepted_positions.h"
#include "station/station_core.h"

namespace sondehub_test {

std::vector<std::string> fast_flight(double start_utc, int fixes) {
  std::vector<std::string> lines;
  for (int i = 0; i < fixes; ++i) {
    // Whole hundredths keep the 0.1 s steps exact. From 86390 s, fix 100 gives 8640000, and the
    // remainder below makes it 00:00:00.00.
    const long cs = std::lround(std::fmod(start_utc, 86400.0) * 100) + i * 10;  // hundredths of the day
    const long s = cs / 100 % 86400;
    // The degrees are fixed in the sentence, so both minutes stay below 60 only for fewer than
    // 5000 fixes.
    const double lat_min = 45.0 + i * 0.00005 * 60;  // minutes past 45°: some 5 m a fix
    const double lon_min = 51.0 + i * 0.00003 * 60;
    char body[120];
    std::snprintf(body, sizeof body, "GPGGA,%02ld%02ld%02ld.%02ld,45%07.4f,N,004%07.4f,E,1,%02d,1.0,%.1f,M,47.3,M,,",
                  s / 3600, s / 60 % 60, s % 60, cs % 100, lat_min, lon_min, 7 + i % 3, 150.0 + 0.5 * i);
    // The NMEA checksum is the XOR of the characters between $ and *.
    unsigned char x = 0;
    for (const char* p = body; *p; ++p) x ^= static_cast<unsigned char>(*p);
    char gga[140];
    std::snprintf(gga, sizeof gga, "$%s*%02X", body, x);
    lines.emplace_back(gga);
    char frame[64];
    std::snprintf(frame, sizeof frame, "{{%02X 243  247  25C  A14  25D  200  1CC  005 00", i % 256);
    lines.emplace_back(frame);
  }
  return lines;
}

std::vector<double> accepted_fix_times(const std::vector<std::string>& journal_files) {
  struct Times : vorn::station::PositionListener {
    std::vector<double> t;
    void position(const vorn::station::AcceptedPosition& p) override { t.push_back(p.utc); }
  } times;
  vorn::station::AcceptedPositions accepted(&times);
  vorn::station::StationCore core;
  core.subscribe(accepted);
  for (const std::string& name : journal_files) {
    std::ifstream in(name, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One core serves all the journals, so each is announced as a new connection.
    core.connection_opened();
    // Each record is "hh:mm:ss line"; the journal ends a record when the
    // next begins, so the last one has no line end yet.
    std::size_t at = text.find("\r\n");  // after the header
    while (at != std::string::npos && at + 2 < text.size()) {
      std::size_t end = text.find("\r\n", at + 2);
      if (end == std::string::npos) end = text.size();
      const std::string record = text.substr(at + 2, end - at - 2);
      // Stays on the line end that opens the next record, or ends the loop after an unterminated
      // last one.
      at = end < text.size() ? end : std::string::npos;
      // The stamp and its space take nine characters; anything shorter holds no line.
      if (record.size() < 9) continue;
      std::string line = record.substr(9);
      core.line_received(line, record.substr(0, 8));
    }
  }
  return times.t;
}

double utc_of_day(const std::string& iso) {
  const std::size_t t = iso.find('T');
  int h = 0, m = 0;
  double s = 0;
  if (t == std::string::npos || std::sscanf(iso.c_str() + t + 1, "%d:%d:%lf", &h, &m, &s) != 3) return -1;
  return h * 3600 + m * 60 + s;
}

}  // namespace sondehub_test
