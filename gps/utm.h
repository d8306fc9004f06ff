#pragma once
// UTM projection on the WGS 84 ellipsoid: zone, latitude band letter, easting
// and northing of a fix, by the series expansion of the transverse Mercator
// projection that the station has always used, rounded to the decimetre.
#include <string>

#include "gps/fix_group.h"

namespace gps {

struct UtmPoint {
  int zone = 0;         // 1..60
  char band = 'N';      // latitude band letter
  double easting = 0;   // metres, false easting 500000 included
  double northing = 0;  // metres, false northing 10000000 when the latitude is negative
};

// The projection of a fix, easting and northing rounded to the decimetre
// (ties to even).
//   lat_deg: latitude, decimal degrees, north positive
//   lon_deg: longitude, decimal degrees, east positive
// Defined for every finite input, with finite results:
// - band letters cover 8 degrees each, "NPQRSTUVWX" north of the equator and
//   "MLKJHGFEDC" from the equator southward; from 80 degrees on, the last
//   letter of the table ('X' north, 'C' south) is kept;
// - a latitude beyond +-90 degrees is taken as the pole;
// - at the pole the series reaches its limit: easting 500000, northing the
//   meridian arc to the pole (plus the false northing in the south);
// - a longitude outside [-180, 180) is first brought into that range.
UtmPoint utm_project(double lat_deg, double lon_deg);

// The rounding of easting and northing: the value times 10 (as a double)
// rounded to an integer, ties to even, divided by 10. The product is rounded,
// not the decimal value: 0.35 (stored a hair below) times 10 is exactly 3.5,
// which goes to 4, so 0.35 gives 0.4.
double round_to_decimetre(double metres);

// Calcul_UTM: the projection of the last accepted fix (lat_point_courant,
// long_point_courant), stored in long_UTM, lat_UTM and lettre_UTM.
UtmPoint calcul_UTM_values(FixGroup& state);
// The storing half of Calcul_UTM, for a projection worked out ahead of its
// fix's turn (it depends on the fix alone): long_UTM, lat_UTM and lettre_UTM.
void store_UTM_values(FixGroup& state, const UtmPoint& p);

namespace texts {
// "long_UTM: " + zone + " " + easting, 2 decimals in 9
// "Lat_UTM:     " + band + " " + northing, 2 decimals in 9
std::string Label_Long_UTM(const UtmPoint& p);
std::string Label_Lat_UTM(const UtmPoint& p);
}  // namespace texts

}  // namespace gps
