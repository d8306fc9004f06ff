#pragma once
// Where a point is seen from another above the WGS 84 ellipsoid: the angle
// above the local horizontal plane of the observer (the plane normal to the
// ellipsoid's normal through the observer) and the straight-line distance,
// from the two points' earth-centred, earth-fixed (ECEF) vectors.
#include <optional>

namespace geo {

struct Ecef {
  double x_m = 0;  // metres, towards latitude 0, longitude 0
  double y_m = 0;  // metres, towards latitude 0, longitude 90 E
  double z_m = 0;  // metres, towards the north pole
};

// The ECEF vector of a point.
//   lat_deg: latitude, decimal degrees, north positive
//   lon_deg: longitude, decimal degrees, east positive
//   height_m: height above the ellipsoid, metres
Ecef to_ecef(double lat_deg, double lon_deg, double height_m);

struct LookAngle {
  double elevation_deg = 0;   // degrees above the observer's horizontal plane, [-90, 90]
  double slant_range_m = 0;   // straight-line distance, metres
};

// The target as the observer sees it. Heights are above the ellipsoid; the
// station's altitudes are above mean sea level, and the geoid's height over
// the ellipsoid differs little between an observer and a target a few
// hundred kilometres apart, so that the two may be given as they are: the
// error on the elevation is the difference of the geoid's heights over the
// distance (a few metres over tens of kilometres: hundredths of a degree).
// Nothing when the two points are the same (no direction), when a latitude
// is outside [-90, 90] or a value is not finite.
std::optional<LookAngle> look_angle(double observer_lat_deg, double observer_lon_deg, double observer_height_m,
                                    double target_lat_deg, double target_lon_deg, double target_height_m);

}  // namespace geo
