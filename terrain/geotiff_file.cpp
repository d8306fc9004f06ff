/*
 * Loads GDAL on demand and turns a north-up tile in degrees into an ElevationGrid or just its
 * bounds. Both public readers take the same path: open gives a dataset that closes itself, then
 * placement checks the georeference and derives cell centres and steps. Only read_geotiff goes on
 * to read the heights of band 1. The function table is shared by the whole process and filled once
 * by gdal(), so GDAL calls here must go through it. A failure at any stage leaves its text in
 * error and returns nothing.
 */
#include "terrain/geotiff_file.h"

#include <cpl_error.h>
#include <dlfcn.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <memory>
#include <mutex>

#include "text/ansi.h"

namespace terrain {
namespace {

// The few functions of GDAL read here, looked up once in the library
// (VORN_GDAL_LIBRARY, its name as the build found it).
struct Gdal {
  decltype(&GDALAllRegister) all_register = nullptr;
  decltype(&GDALOpen) open = nullptr;
  decltype(&GDALClose) close = nullptr;
  decltype(&GDALGetGeoTransform) geo_transform = nullptr;
  decltype(&GDALGetProjectionRef) projection = nullptr;
  decltype(&GDALGetRasterXSize) x_size = nullptr;
  decltype(&GDALGetRasterYSize) y_size = nullptr;
  decltype(&GDALGetRasterCount) bands = nullptr;
  decltype(&GDALGetRasterBand) band = nullptr;
  decltype(&GDALRasterIO) raster_io = nullptr;
  decltype(&GDALGetRasterNoDataValue) no_data = nullptr;
  decltype(&CPLSetErrorHandler) set_error_handler = nullptr;
  decltype(&CPLQuietErrorHandler) quiet = nullptr;
  decltype(&OSRNewSpatialReference) new_srs = nullptr;
  decltype(&OSRIsGeographic) is_geographic = nullptr;
  decltype(&OSRDestroySpatialReference) destroy_srs = nullptr;
  std::string error;  // why it could not be loaded
};

// Looks up one symbol and casts it to the type of the pointer it fills; a missing symbol leaves
// that pointer null and returns false, which ends the && chain in gdal().
template <class F>
bool find(void* lib, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

// Returns the table, loading the library at the first call; call_once makes concurrent first
// callers wait until it is filled. A failed load is not tried again: error keeps the reason and
// open stays null.
const Gdal& gdal() {
  static Gdal g;
  static std::once_flag loaded;
  std::call_once(loaded, [] {
    // The handle is never closed, because the pointers in g are used until the process ends.
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call.
    void* lib = dlopen(VORN_GDAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      g.error = vcl::ansi(u8"GDAL introuvable (" VORN_GDAL_LIBRARY u8"): pas de GeoTIFF");
      return;
    }
    const bool all = find(lib, "GDALAllRegister", g.all_register) && find(lib, "GDALOpen", g.open) &&
                     find(lib, "GDALClose", g.close) && find(lib, "GDALGetGeoTransform", g.geo_transform) &&
                     find(lib, "GDALGetProjectionRef", g.projection) && find(lib, "GDALGetRasterXSize", g.x_size) &&
                     find(lib, "GDALGetRasterYSize", g.y_size) && find(lib, "GDALGetRasterCount", g.bands) &&
                     find(lib, "GDALGetRasterBand", g.band) && find(lib, "GDALRasterIO", g.raster_io) &&
                     find(lib, "GDALGetRasterNoDataValue", g.no_data) &&
                     find(lib, "CPLSetErrorHandler", g.set_error_handler) &&
                     find(lib, "CPLQuietErrorHandler", g.quiet) && find(lib, "OSRNewSpatialReference", g.new_srs) &&
                     find(lib, "OSRIsGeographic", g.is_geographic) &&
                     find(lib, "OSRDestroySpatialReference", g.destroy_srs);
    if (!all) {
      g.error = vcl::ansi(u8"GDAL incomplet (" VORN_GDAL_LIBRARY u8"): pas de GeoTIFF");
      // A null open is the one sign of failure that open() tests, and the chain may already have
      // set it before a later symbol was missing.
      g.open = nullptr;
      return;
    }
    g.all_register();
    // A tile that cannot be read is told by our own error; GDAL's own
    // messages would go to standard error, line after line.
    g.set_error_handler(g.quiet);
  });
  return g;
}

// unique_ptr calls this only for a non-null dataset, which can exist only after a complete load,
// so close is set.
struct Closer {
  void operator()(void* d) const { gdal().close(d); }
};
using Dataset = std::unique_ptr<void, Closer>;

// Returns a null Dataset with error filled, either by the load failure with the path added or by
// the tile that GDAL refused.
Dataset open(const std::string& path, std::string& error) {
  const Gdal& g = gdal();
  if (!g.open) {
    error = g.error + ": " + path;
    return nullptr;
  }
  Dataset d(g.open(path.c_str(), GA_ReadOnly));
  if (!d) error = "tuile illisible: " + path;
  return d;
}

// The grid's placement: the centre of cell (0, 0) and the steps, in degrees.
struct Placement {
  double first_latitude, first_longitude, latitude_step, longitude_step;
  int rows, columns;
};

std::optional<Placement> placement(void* d, const std::string& path, std::string& error) {
  const Gdal& g = gdal();
  double gt[6];
  if (g.geo_transform(d, gt) != CE_None) {
    error = vcl::ansi(u8"tuile sans géoréférence: ") + path;
    return std::nullopt;
  }
  // gt[2] and gt[4] are the rotation terms, gt[1] the cell width and gt[5] the cell height,
  // negative when rows run southwards. The negated comparisons also refuse NaN.
  if (gt[2] != 0 || gt[4] != 0 || !(gt[1] > 0) || !(gt[5] < 0)) {
    error = vcl::ansi(u8"tuile tournée ou retournée: ") + path;
    return std::nullopt;
  }
  // Only degrees: a projected tile's metres are no latitude.
  const char* wkt = g.projection(d);
  // A tile that states no projection passes this test, and its numbers are taken as degrees.
  if (wkt && *wkt) {
    OGRSpatialReferenceH srs = g.new_srs(wkt);
    const bool geographic = srs && g.is_geographic(srs);
    // Destroyed before the test below, so that the early return does not leak it.
    if (srs) g.destroy_srs(srs);
    if (!geographic) {
      error = vcl::ansi(u8"tuile pas en degrés de latitude et longitude: ") + path;
      return std::nullopt;
    }
  }
  Placement p;
  p.columns = g.x_size(d);
  p.rows = g.y_size(d);
  if (p.rows < 2 || p.columns < 2 || g.bands(d) < 1) {
    error = "tuile vide: " + path;
    return std::nullopt;
  }
  p.longitude_step = gt[1];
  p.latitude_step = -gt[5];
  // GDAL's origin is the outer corner of cell (0, 0), so half a cell leads to its centre: gt[0] =
  // 5 with gt[1] = 0.5 gives 5.25, and gt[3] = 46 with gt[5] = -0.5 gives 45.75.
  p.first_longitude = gt[0] + 0.5 * gt[1];
  p.first_latitude = gt[3] + 0.5 * gt[5];
  return p;
}

}  // namespace

std::optional<TileBounds> read_geotiff_bounds(const std::string& path, std::string& error) {
  Dataset d = open(path, error);
  if (!d) return std::nullopt;
  const std::optional<Placement> p = placement(d.get(), path, error);
  if (!p) return std::nullopt;
  // n cells have n - 1 steps between their outer centres: 2 rows from 45.75 with a step of 0.5 put
  // the south at 45.25.
  return TileBounds{p->first_latitude - (p->rows - 1) * p->latitude_step, p->first_longitude, p->first_latitude,
                    p->first_longitude + (p->columns - 1) * p->longitude_step};
}

std::optional<ElevationGrid> read_geotiff(const std::string& path, std::string& error) {
  Dataset d = open(path, error);
  if (!d) return std::nullopt;
  const std::optional<Placement> p = placement(d.get(), path, error);
  if (!p) return std::nullopt;
  const Gdal& g = gdal();
  ElevationGrid grid;
  grid.first_latitude = p->first_latitude;
  grid.first_longitude = p->first_longitude;
  grid.latitude_step = p->latitude_step;
  grid.longitude_step = p->longitude_step;
  grid.rows = p->rows;
  grid.columns = p->columns;
  grid.heights.resize(static_cast<std::size_t>(grid.rows) * static_cast<std::size_t>(grid.columns));
  GDALRasterBandH band = g.band(d.get(), 1);
  // The buffer has the raster's own size, so nothing is resampled; GDAL converts any cell type to
  // float, and the two zero spacings mean values packed row by row.
  if (g.raster_io(band, GF_Read, 0, 0, grid.columns, grid.rows, grid.heights.data(), grid.columns, grid.rows,
                  GDT_Float32, 0, 0) != CE_None) {
    error = vcl::ansi(u8"tuile tronquée ou illisible: ") + path;
    return std::nullopt;
  }
  int has_void = 0;
  const double void_value = g.no_data(band, &has_void);
  // The heights are already floats, so the no-data value is narrowed too: as a double, 0.1 would
  // not equal the same value stored as a float. Infinities become voids as well.
  for (float& h : grid.heights)
    if ((has_void && h == static_cast<float>(void_value)) || !std::isfinite(h)) h = NAN;
  return grid;
}

}  // namespace terrain
