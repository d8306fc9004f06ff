#pragma once
// A bearing seen from a moving car: how far to the right (positive) or the
// left (negative) of its heading.
namespace geo {

// BEARING_DEG less HEADING_DEG (both clockwise from north, any finite
// values), in (-180, 180]: 0 straight ahead, 90 on the right, -90 on the
// left, 180 behind. Not finite when either is not.
double relative_bearing_deg(double bearing_deg, double heading_deg);

}  // namespace geo
