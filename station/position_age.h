#pragma once
// How current the payload's last position is, from the age of the two
// sources of positions (GGA fixes and APRS reports): lost when every source
// that gave one is lost (an APRS report still coming in keeps it current),
// old when none is current. Plain C++, no Qt: the map shows it.
#include <optional>

#include "station/data_age.h"

namespace vorn::station {

enum class PositionAge { Current, Old, Lost };

struct PositionAgeState {
  PositionAge age = PositionAge::Current;  // current too before any position came
  std::optional<double> youngest_s;        // the youngest source's age when not current
};

PositionAgeState position_age(const DataAgeSnapshot& snapshot);

}  // namespace vorn::station
