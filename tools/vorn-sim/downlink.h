#pragma once
// The downlink of the flight, a second at a time: the GGA fix and the
// telemetry frame of each second, an APRS report every 30 s, each line ended
// by CR LF and then damaged by the radio noise. The program sends them; a
// test can take them straight from here.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/vorn-sim/flight.h"
#include "tools/vorn-sim/noise.h"
#include "tools/vorn-sim/uplink.h"

namespace vornsim {

class Downlink {
 public:
  // `utc0`: UTC time of the first second, seconds; `noise`: the share of lines damaged.
  Downlink(const FlightParams& p, double utc0, double noise, std::string callsign);

  // The lines of the next second of flight (the flight moves on one second
  // first, except for the very first), in the order they leave.
  std::vector<std::string> next_second(const BoardState& board);

  Flight& flight() { return flight_; }
  // The number of the second the last lines belong to (0 for the first).
  long second() const { return next_ - 1; }
  long damaged() const { return damaged_; }

 private:
  Flight flight_;
  Noise noise_;
  double utc0_;
  std::string callsign_;
  long next_ = 0;
  unsigned seq_ = 0;
  long damaged_ = 0;
};

}  // namespace vornsim
