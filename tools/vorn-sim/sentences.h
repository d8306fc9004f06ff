#pragma once
// The downlink lines of the box, each without its line end:
//   $GPGGA,hhmmss.ss,ddmm.mmmm,N,dddmm.mmmm,E,1,ss,h.h,aaaaa.a,M,gg.g,M,,*CS
//   {{NN MMM  MMM  MMM  MMM  MMM  MMM  MMM  MMM ST    (eight measures, status)
//   CALL>APRS,WIDE2-1:!ddmm.hhN/dddmm.hhEOccc/sss/A=aaaaaa comment
#include <string>
#include <string_view>

#include "tools/vorn-sim/flight.h"
#include "tools/vorn-sim/uplink.h"

namespace vornsim {

// The NMEA checksum of the text between '$' and '*': XOR of its bytes, as
// two upper-case hex digits.
std::string nmea_checksum(std::string_view body);

// utc: seconds of the UTC day of the fix (taken modulo one day).
std::string gga_sentence(Flight& f, double utc);

// The raw value (0 to 4095) that gives a physical value v of measure 1 to 8.
int raw_of_measure(int measure, double v);

// seq: the frame number, shown in the three characters after "{{".
std::string telemetry_frame(Flight& f, const BoardState& board, unsigned seq);

std::string aprs_report(const Flight& f, std::string_view callsign);

}  // namespace vornsim
