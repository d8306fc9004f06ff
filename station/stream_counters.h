#pragma once
// What the stream of records carries from one line to the next: the fix
// group and the two frame counters. The station state holds them for the
// window; a reader of journals on several threads keeps one for each chunk.
#include <cstdint>

#include "gps/fix_group.h"

namespace vorn::station {

struct StreamCounters : gps::FixGroup {
  std::int32_t nb_trames_TLM = 0;   // telemetry frames decoded since the connection or replay began
  std::int32_t nb_trames_APRS = 0;  // APRS position reports since the replay began (a connection keeps it)
};

}  // namespace vorn::station
