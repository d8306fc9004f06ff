/*
 * Both writers sample a height function over a grid from the north row down and west to east
 * within a row, fill the whole buffer in memory, then write it in one go. They differ in where the
 * samples lie: on the tile's edges for the .hgt, at the cells' centres for the GeoTIFF.
 */
#include "tests/support/elevation_tiles.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <fstream>
#include <vector>

namespace vorn::testing {

std::string write_hgt(const std::string& folder, const std::string& name, int n, const HeightAt& height) {
  const int lat0 = (name[0] == 'S' ? -1 : 1) * std::stoi(name.substr(1, 2));
  const int lon0 = (name[3] == 'W' ? -1 : 1) * std::stoi(name.substr(4, 3));
  std::vector<char> bytes(static_cast<std::size_t>(n) * n * 2);
  std::size_t i = 0;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      // Both edges are sampled, so n must be at least 2: with n = 1201 the step is 1/1200 degree
      // and the last row falls on lat0.
      const double h = height(lat0 + 1.0 - double(r) / (n - 1), lon0 + double(c) / (n - 1));
      const std::int16_t v = std::isnan(h) ? kHgtVoid : static_cast<std::int16_t>(std::lround(h));
      // High byte first; -2 is 0xFFFE and gives FF, FE.
      bytes[i++] = static_cast<char>(static_cast<std::uint16_t>(v) >> 8);
      bytes[i++] = static_cast<char>(v & 0xff);
    }
  const std::string path = folder + "/" + name;
  // The temporary stream closes at the end of this statement, before the path is returned.
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return path;
}

bool write_geotiff(const std::string& path, const GeoTiffShape& s, const HeightAt& height) {
  GDALAllRegister();
  GDALDriverH driver = GDALGetDriverByName("GTiff");
  if (!driver) return false;
  GDALDatasetH d = GDALCreate(driver, path.c_str(), s.columns, s.rows, 1, GDT_Float32, nullptr);
  if (!d) return false;
  // The row step is negative because rows run south.
  double gt[6] = {s.west, s.step, 0, s.north, 0, -s.step};
  GDALSetGeoTransform(d, gt);
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, s.epsg);
  char* wkt = nullptr;
  OSRExportToWkt(srs, &wkt);
  GDALSetProjection(d, wkt);
  CPLFree(wkt);
  OSRDestroySpatialReference(srs);
  std::vector<float> cells(static_cast<std::size_t>(s.rows) * s.columns);
  for (int r = 0; r < s.rows; ++r)
    for (int c = 0; c < s.columns; ++c) {
      const double h = height(s.north - (r + 0.5) * s.step, s.west + (c + 0.5) * s.step);
      cells[static_cast<std::size_t>(r) * s.columns + c] = static_cast<float>(std::isnan(h) ? s.no_data : h);
    }
  GDALRasterBandH band = GDALGetRasterBand(d, 1);
  GDALSetRasterNoDataValue(band, s.no_data);
  const bool ok =
      GDALRasterIO(band, GF_Write, 0, 0, s.columns, s.rows, cells.data(), s.columns, s.rows, GDT_Float32, 0, 0) ==
      CE_None;
  // Closing flushes the dataset to disk.
  GDALClose(d);
  return ok;
}

}  // namespace vorn::testing
