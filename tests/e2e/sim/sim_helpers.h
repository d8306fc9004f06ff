#pragma once
// Running the simulator and reading its downlink the way the station does.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include "station/station_state.h"
#include "decoders/aprs.h"
#include "decoders/telemetry.h"
#include "gps/gga.h"

namespace simtest {

struct SimRun {
  int exit_code = -1;
  std::string out;  // the bytes the simulator wrote to its file
  QByteArray err;   // its log
};

// Runs vorn-sim with args plus a file to write to, and waits for its end.
SimRun run_sim_to_file(const QStringList& args);

// The lines of a byte stream as the station's receive path cuts them: a
// carriage return ends a line, line feeds are dropped, a backspace removes
// the last character of the line.
std::vector<std::string> station_lines(const std::string& bytes);

// What the station's decoders make of one line.
struct Decoded {
  vorn::StationState state;  // flags and start positions after classification
  std::optional<vorn::TelemetryFrame> telemetry;
  std::optional<gps::GgaFields> gga;
  vorn::AprsReport aprs;
};
Decoded decode_line(const std::string& line);

// The checksum of a sentence "$...*CS" is right.
bool nmea_checksum_ok(const std::string& sentence);

// The fixes of a run: seconds since the first fix, altitude, and position.
struct Fix {
  double t = 0;
  double alt = 0;
  double lat = 0;
  double lon = 0;
};
std::vector<Fix> fixes_of(const std::vector<std::string>& lines);

}  // namespace simtest
