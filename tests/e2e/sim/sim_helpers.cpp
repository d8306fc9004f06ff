/*
 * Runs the simulator and turns its downlink into values that tests can compare. The bytes are cut
 * into lines, each line is classified and decoded by the station's own code, and the GGA lines
 * with an altitude become a track timed from its first fix.
 */
#include "tests/e2e/sim/sim_helpers.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include "station/frame_classifier.h"

namespace simtest {

SimRun run_sim_to_file(const QStringList& args) {
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("downlink.txt"));
  QProcess p;
  p.start(QStringLiteral(VORN_SIM_BINARY), QStringList(args) << out);
  SimRun r;
  EXPECT_TRUE(p.waitForFinished(60000)) << "vorn-sim did not end";
  // A crash has no exit code of its own, so it is reported as -1.
  r.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.err = p.readAllStandardError();
  QFile f(out);
  if (f.open(QIODevice::ReadOnly)) r.out = f.readAll().toStdString();
  return r;
}

// Only a carriage return ends a line, a line feed is dropped and a backspace erases the previous
// character: "AB\bC\r\n" gives "AC". Text after the last carriage return is left out.
std::vector<std::string> station_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : bytes) {
    if (c == '\r') {
      lines.push_back(line);
      line.clear();
    } else if (c == '\n') {
    } else if (c == '\b') {
      if (!line.empty()) line.pop_back();
    } else {
      line += c;
    }
  }
  return lines;
}

Decoded decode_line(const std::string& line) {
  Decoded d;
  d.state.trame = line;
  d.state.clear_flags();
  vorn::classify_frame(d.state);
  // The flags are tested independently, so one line may fill several results.
  if (d.state.flag_TLM) d.telemetry = vorn::decode_telemetry(line, d.state.debut_TLM);
  if (d.state.flag_GPGGA) d.gga = gps::gga_fields(line, d.state.debut_GPGGA);
  if (d.state.flag_APRS) d.aprs = vorn::decode_aprs(line, d.state.debut_APRS);
  return d;
}

bool nmea_checksum_ok(const std::string& s) {
  const std::size_t star = s.rfind('*');
  // Exactly two characters must follow the last star, so a trailing carriage return fails.
  if (s.empty() || s[0] != '$' || star == std::string::npos || star + 3 != s.size()) return false;
  unsigned x = 0;
  for (std::size_t i = 1; i < star; ++i) x ^= static_cast<unsigned char>(s[i]);
  char cs[3];
  std::snprintf(cs, sizeof cs, "%02X", x);
  return s.compare(star + 1, 2, cs) == 0;
}

std::vector<Fix> fixes_of(const std::vector<std::string>& lines) {
  std::vector<Fix> out;
  double first = -1, day = 0, last = -1;
  for (const std::string& l : lines) {
    Decoded d = decode_line(l);
    if (!d.gga) continue;
    const std::optional<double> alt = gps::altitude_metres(d.gga->altitude);
    if (!alt) continue;
    double t = gps::gga_time(*d.gga);
    // Times must come in order, as any step back counts as a new day: 86390 then 10 gives 86410,
    // 20 seconds after the first.
    if (last >= 0 && t < last) day += 86400;  // past midnight
    last = t;
    if (first < 0) first = t + day;
    out.push_back({t + day - first, *alt, gps::signed_latitude(*d.gga), gps::signed_longitude(*d.gga)});
  }
  return out;
}

}  // namespace simtest
