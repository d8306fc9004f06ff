#pragma once
// The geodesic between two points of the WGS 84 ellipsoid (the inverse
// problem): its length, the ground range a recovery team drives towards, and
// its azimuths, the true bearing to follow. Vincenty's iteration on the
// auxiliary sphere gives it for every pair of points whose iteration
// converges; for nearly antipodal points, where it does not, the azimuth at
// the first point is found by bisection, the longitude difference being a
// monotonic function of that azimuth once the points are put in a standard
// order (Karney, "Algorithms for geodesics", J. Geodesy 87, 2013, section 4).
// Both paths use Vincenty's series in the flattening (to its third order),
// which keep the length to well under a millimetre.
#include <optional>

namespace geo {

// The WGS 84 ellipsoid.
inline constexpr double kWgs84A = 6378137.0;             // equatorial radius, metres
inline constexpr double kWgs84F = 1.0 / 298.257223563;   // flattening (no unit)

struct Geodesic {
  double distance_m = 0;           // length of the shortest geodesic, metres
  double initial_bearing_deg = 0;  // azimuth at the first point, degrees clockwise from true north, [0, 360)
  double final_bearing_deg = 0;    // azimuth at the second point, going on past it, [0, 360)
};

// The shortest geodesic from point 1 to point 2.
//   lat1_deg, lat2_deg: latitudes, decimal degrees, north positive, in [-90, 90]
//   lon1_deg, lon2_deg: longitudes, decimal degrees, east positive, any finite value
// Nothing for a latitude outside [-90, 90] or a value that is not finite.
// Two equal points give 0 m and bearing 0. At a pole the longitude given
// still says which meridian the bearing is measured from, as the limit of
// points approaching the pole along it. Exactly antipodal points have more
// than one shortest geodesic: one of them is given.
std::optional<Geodesic> geodesic_inverse(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg);

}  // namespace geo
