#pragma once
// The reports of gpsd's JSON protocol that the station reads: one JSON
// object a line; TPV (time, position, velocity) carries the fix, its mode
// telling whether there is one (0 unknown, 1 none, 2 two-dimensional,
// 3 three-dimensional). Everything else is ignored.
#include <optional>
#include <string_view>

namespace gpsd {

struct TpvReport {
  int mode = 0;                        // 0 to 3
  std::optional<double> latitude_deg;   // decimal degrees, north positive
  std::optional<double> longitude_deg;  // decimal degrees, east positive
  std::optional<double> altitude_m;     // metres above mean sea level ("altMSL", or the older "alt")
};

struct Report {
  enum class Kind {
    Tpv,      // a TPV object
    Devices,  // the list of GPS devices gpsd reads; `devices` says how many
    Device,   // one device's change; `device_active` false when gpsd stopped reading it
    Other,    // another class of object (VERSION, WATCH, SKY, ...)
    Invalid,  // not a JSON object with a "class"
  };
  Kind kind = Kind::Invalid;
  TpvReport tpv;
  int devices = 0;
  bool device_active = true;
};

// One line of gpsd's output, without its line end.
Report parse_report(std::string_view line);

}  // namespace gpsd
