#pragma once
// Web Mercator (EPSG:3857), the projection of the usual map tiles, on the
// sphere of the WGS 84 equatorial radius. A point is kept in "world"
// coordinates: x from 0 (longitude -180) to 1 (longitude +180), growing
// east, y from 0 (latitude +85.0511) to 1 (latitude -85.0511), growing
// south. At zoom z the world is 256 * 2^z pixels wide, cut into 2^z by 2^z
// tiles of 256 pixels, tile (0, 0) at the north-west corner (XYZ order).
// MBTiles files store the rows the other way up (TMS order).
#include <cstdint>

namespace map {

inline constexpr int kTileSize = 256;                      // pixels
inline constexpr int kMaxZoom = 22;
inline constexpr double kMaxLatitude = 85.05112877980659;  // where the square world ends
inline constexpr double kEarthRadius = 6378137.0;          // metres, the sphere of EPSG:3857

struct WorldPoint {
  double x = 0;  // 0 at longitude -180, 1 at +180; beyond that on another turn of the world
  double y = 0;  // 0 at the top (north), 1 at the bottom
};

struct LatLon {
  double latitude = 0;   // decimal degrees, north positive
  double longitude = 0;  // decimal degrees, east positive
};

// The world point of a position. Latitudes beyond +-kMaxLatitude are brought
// to it (the map has no pole); the longitude is taken as it is, so that
// 190 degrees is 10 degrees past the right edge.
WorldPoint project(double latitude, double longitude);
// The position of a world point (longitude unwrapped as the point's x).
LatLon unproject(WorldPoint p);

// World width in pixels at a zoom level: 256 * 2^z.
double world_pixels(int zoom);

// Metres on the ground per pixel at a latitude and zoom level (along a
// parallel; Web Mercator's scale factor is 1 / cos(latitude)).
double metres_per_pixel(double latitude, int zoom);

struct TileKey {
  int z = 0;
  int x = 0;  // column, from the west, 0 .. 2^z - 1
  int y = 0;  // row, from the north (XYZ), 0 .. 2^z - 1
  friend bool operator==(const TileKey&, const TileKey&) = default;
};

// A key in one integer, for caches and sets.
std::uint64_t tile_id(const TileKey& k);

// The row of an MBTiles file (TMS: rows from the south) for an XYZ row.
inline int tms_row(int zoom, int xyz_row) { return (1 << zoom) - 1 - xyz_row; }

// A column on any turn of the world, brought into 0 .. 2^z - 1.
int wrap_column(int zoom, long long column);

}  // namespace map
