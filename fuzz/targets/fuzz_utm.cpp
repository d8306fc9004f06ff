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
  // The same position through the window's step, from the fix group.
  gps::FixGroup g;
  g.lat_point_courant = lat;
  g.long_point_courant = lon;
  const gps::UtmStep step = gps::calcul_UTM(g);
  VORN_FUZZ_CHECK(step.state.long_UTM == step.point.easting && step.state.lat_UTM == step.point.northing);
  VORN_FUZZ_CHECK(std::fabs(gps::round_to_decimetre(step.point.easting) - step.point.easting) == 0);
  return 0;
}
