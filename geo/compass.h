#pragma once
// The sixteen points of the compass, in French as the station speaks it:
// N, NNE, NE, ENE, E, ESE, SE, SSE, S, SSO, SO, OSO, O, ONO, NO, NNO ("O",
// ouest, is west).
#include <string_view>

namespace geo {

// The point of a bearing (degrees clockwise from north, any finite value;
// it is brought into [0, 360)). Each point covers 22.5 degrees centred on its
// direction, from its lower edge included to its upper edge excluded: N is
// [348.75, 360) and [0, 11.25), NNE [11.25, 33.75), ... Empty for a value that
// is not finite.
std::string_view compass_point(double bearing_deg);

}  // namespace geo
