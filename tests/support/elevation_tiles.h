#pragma once
// Elevation tiles written by the tests: an SRTM .hgt (n x n big-endian
// 16-bit cells, the first row the north edge) and a GeoTIFF made with GDAL's
// API, each of heights given by a function of latitude and longitude.
#include <cstdint>
#include <functional>
#include <string>

namespace vorn::testing {

using HeightAt = std::function<double(double latitude, double longitude)>;
inline constexpr std::int16_t kHgtVoid = -32768;

// Folder/NAME, NAME as N45E005.hgt gives the south-west corner; n 1201 or 3601.
// The heights are rounded to the metre; a NaN height is written as the void.
std::string write_hgt(const std::string& folder, const std::string& name, int n, const HeightAt& height);

struct GeoTiffShape {
  double west = 0, north = 0;  // the outer corner of the north-west cell, degrees
  double step = 0;             // degrees a cell, both ways
  int rows = 0, columns = 0;
  int epsg = 4326;             // its coordinate system (4326: degrees)
  double no_data = -9999;      // a NaN height is written as this
};
// A Float32 GeoTIFF of the heights at the cells' centres; false if GDAL failed.
bool write_geotiff(const std::string& path, const GeoTiffShape& shape, const HeightAt& height);

}  // namespace vorn::testing
