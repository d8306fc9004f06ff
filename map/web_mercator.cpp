/*
 * Pure conversions between degrees, world coordinates, pixels and tile keys, holding no state.
 */
#include "map/web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace map {

WorldPoint project(double latitude, double longitude) {
  const double lat = std::clamp(latitude, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180.0;
  WorldPoint p;
  p.x = (longitude + 180.0) / 360.0;
  // At the equator the tangent is 1 and its logarithm 0, so y is 0.5.
  p.y = 0.5 - std::log(std::tan(std::numbers::pi / 4 + lat / 2)) / (2 * std::numbers::pi);
  return p;
}

LatLon unproject(WorldPoint p) {
  LatLon l;
  l.longitude = p.x * 360.0 - 180.0;
  l.latitude = (2 * std::atan(std::exp((0.5 - p.y) * 2 * std::numbers::pi)) - std::numbers::pi / 2) * 180.0 /
               std::numbers::pi;
  return l;
}

double world_pixels(int zoom) { return std::ldexp(double(kTileSize), zoom); }

double metres_per_pixel(double latitude, int zoom) {
  const double lat = std::clamp(latitude, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180.0;
  return 2 * std::numbers::pi * kEarthRadius * std::cos(lat) / world_pixels(zoom);
}

// Row and column get 29 bits each and the zoom sits above them; columns and rows at kMaxZoom need
// 22, so valid keys never collide.
std::uint64_t tile_id(const TileKey& k) {
  return (std::uint64_t(std::uint32_t(k.z)) << 58) | (std::uint64_t(std::uint32_t(k.x)) << 29) |
         std::uint64_t(std::uint32_t(k.y));
}

int wrap_column(int zoom, long long column) {
  const long long n = 1LL << zoom;
  // The remainder keeps the sign of the column: at zoom 2, column -1 gives -1, then 3.
  long long c = column % n;
  if (c < 0) c += n;
  return int(c);
}

}  // namespace map
