// The UTM projection on any finite position: the input is two doubles,
// latitude then longitude in decimal degrees, taken as raw bytes; inputs that
// are not finite are left out.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/targets/station_checks.h"
#include "gps/utm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 * sizeof(double)) return 0;
  double lat = 0, lon = 0;
  std::memcpy(&lat, data, sizeof lat);
  std::memcpy(&lon, data + sizeof lat, sizeof lon);
  if (!std::isfinite(lat) || !std::isfinite(lon)) return 0;
  vorn::fuzz::check_utm(lat, lon, gps::utm_project(lat, lon));
  // The same position through the core's step, from the fix group.
  gps::FixGroup g;
  g.lat_point_courant = lat;
  g.long_point_courant = lon;
  const gps::UtmPoint p = gps::calcul_UTM_values(g);
  VORN_FUZZ_CHECK(g.long_UTM == p.easting && g.lat_UTM == p.northing && g.lettre_UTM == p.band);
  VORN_FUZZ_CHECK(std::fabs(gps::round_to_decimetre(p.easting) - p.easting) == 0);
  return 0;
}
