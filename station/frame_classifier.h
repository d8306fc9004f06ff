#pragma once
// The frame classifier: finds the markers of the three frame kinds anywhere
// in a line and records where each frame starts. The last occurrence of a
// marker wins; overlapping brace pairs count.
#include <string_view>

#include "station/station_state.h"

namespace vorn {

// Sets the flag and start position of each kind found in state.trame; never
// clears a flag. One pass over the line, no allocation.
void classify_frame(StationState& state) noexcept;
// The same for `line` in place of state.trame (which is not read).
void classify_frame(StationState& state, std::string_view line) noexcept;

}  // namespace vorn
