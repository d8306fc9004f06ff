/*
 * Steps the flight and turns its state into the lines of one second, keeping count of the seconds,
 * the frames and the damaged lines.
 */
#include "tools/vorn-sim/downlink.h"

#include <utility>

#include "tools/vorn-sim/sentences.h"

namespace vornsim {

Downlink::Downlink(const FlightParams& p, double utc0, double noise, std::string callsign)
    : flight_(p), noise_(noise, p.seed), utc0_(utc0), callsign_(std::move(callsign)) {}

std::vector<std::string> Downlink::next_second(const BoardState& board) {
  if (next_ > 0) flight_.step();
  std::vector<std::string> out;
  out.push_back(gga_sentence(flight_, utc0_ + static_cast<double>(next_)));
  out.push_back(telemetry_frame(flight_, board, seq_++));
  if (next_ % 30 == 0) out.push_back(aprs_report(flight_, callsign_));
  for (std::string& l : out) {
    l += "\r\n";
    if (noise_.apply(l) != Damage::None) ++damaged_;
  }
  // Moved on last, so the GGA time and the APRS turn use the same second.
  ++next_;
  return out;
}

}  // namespace vornsim
