#include "geo/coordinate_text.h"

#include <cmath>
#include <cstdio>

namespace geo {
namespace {

// A value rounded to six decimals, without the sign of a negative zero
// ("-0.000000" would put a point near the equator in the wrong hemisphere).
double six_decimals(double v) {
  const double r = std::round(v * 1e6) / 1e6;
  return r == 0 ? 0.0 : r;
}

double wrapped_longitude(double lon) {
  double l = std::remainder(lon, 360.0);  // [-180, 180]
  if (l == -180 && lon > 0) l = 180;       // 180 stays east
  return l;
}

// One coordinate as degrees and minutes, its hemisphere by its sign.
std::string degrees_minutes(double v, char positive, char negative) {
  // In thousandths of a minute, so that 59.9996' carries into the degree.
  const long long thousandths = std::llround(std::fabs(v) * 60000.0);
  const long long degrees = thousandths / 60000;
  const long long minutes = thousandths % 60000;
  char b[64];
  std::snprintf(b, sizeof b, "%lld\u00b0 %02lld.%03lld' %c", degrees, minutes / 1000, minutes % 1000,
                thousandths == 0 ? positive : (v < 0 ? negative : positive));
  return b;
}

}  // namespace

std::string decimal_degrees_text(double latitude_deg, double longitude_deg) {
  if (!std::isfinite(latitude_deg) || !std::isfinite(longitude_deg)) return {};
  const double lat = six_decimals(latitude_deg), lon = six_decimals(wrapped_longitude(longitude_deg));
  char b[96];
  std::snprintf(b, sizeof b, "%.6f %c, %.6f %c", std::fabs(lat), lat < 0 ? 'S' : 'N', std::fabs(lon), lon < 0 ? 'W' : 'E');
  return b;
}

std::string degrees_minutes_text(double latitude_deg, double longitude_deg) {
  if (!std::isfinite(latitude_deg) || !std::isfinite(longitude_deg)) return {};
  return degrees_minutes(latitude_deg, 'N', 'S') + ", " + degrees_minutes(wrapped_longitude(longitude_deg), 'E', 'W');
}

std::string geo_uri(double latitude_deg, double longitude_deg) {
  if (!std::isfinite(latitude_deg) || !std::isfinite(longitude_deg) || std::fabs(latitude_deg) > 90) return {};
  char b[64];
  std::snprintf(b, sizeof b, "geo:%.6f,%.6f", six_decimals(latitude_deg), six_decimals(wrapped_longitude(longitude_deg)));
  return b;
}

}  // namespace geo
