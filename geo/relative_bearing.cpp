/*
 * Folds the angle difference to the nearest whole turn.
 */
#include "geo/relative_bearing.h"

#include <cmath>

namespace geo {

double relative_bearing_deg(double bearing_deg, double heading_deg) {
  const double r = std::remainder(bearing_deg - heading_deg, 360.0);  // [-180, 180]
  // Bearing 0, heading 180 leaves -180, returned as 180.
  return r == -180 ? 180 : r;
}

}  // namespace geo
