#include "geo/compass.h"

#include <array>
#include <cmath>

namespace geo {

std::string_view compass_point(double bearing_deg) {
  static constexpr std::array<std::string_view, 16> kPoints = {
      "N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE", "S", "SSO", "SO", "OSO", "O", "ONO", "NO", "NNO"};
  if (!std::isfinite(bearing_deg)) return {};
  double b = std::fmod(bearing_deg, 360.0);
  if (b < 0) b += 360.0;
  // Sectors start half a point before each direction; the last one wraps to N.
  const int sector = int(std::floor((b + 11.25) / 22.5));
  return kPoints[std::size_t(sector % 16)];
}

}  // namespace geo
