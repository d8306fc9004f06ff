/*
 * Finds a ground height by turning latitude and longitude into fractional row and column numbers,
 * which covers checks against the grid and height_at then uses to blend the known heights among
 * the four surrounding cells.
 */
#include "terrain/elevation_grid.h"

#include <algorithm>
#include <cmath>

namespace terrain {

bool ElevationGrid::covers(double latitude, double longitude) const {
  // Fewer than two rows or columns leave no square of four cells; this also keeps height_at from
  // indexing an empty grid.
  if (rows < 2 || columns < 2) return false;
  const double r = (first_latitude - latitude) / latitude_step;
  const double c = (longitude - first_longitude) / longitude_step;
  // A hair of tolerance: a tile's edge is its neighbour's, and either may answer.
  return r >= -1e-9 && r <= rows - 1 + 1e-9 && c >= -1e-9 && c <= columns - 1 + 1e-9;
}

std::optional<double> ElevationGrid::height_at(double latitude, double longitude) const {
  if (!covers(latitude, longitude)) return std::nullopt;
  // The clamp takes back the tolerance covers allows, so r and c are never negative or past the
  // last cell.
  const double r = std::fmin(std::fmax((first_latitude - latitude) / latitude_step, 0.0), rows - 1.0);
  const double c = std::fmin(std::fmax((longitude - first_longitude) / longitude_step, 0.0), columns - 1.0);
  // On the last row r is rows - 1; the cap at rows - 2 keeps r0 + 1 in the grid, and fr becomes 1.
  const int r0 = std::min(static_cast<int>(r), rows - 2), c0 = std::min(static_cast<int>(c), columns - 2);
  const double fr = r - r0, fc = c - c0;
  const std::size_t i = static_cast<std::size_t>(r0) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c0);
  const float corner[4] = {heights[i], heights[i + 1], heights[i + columns], heights[i + columns + 1]};
  const double weight[4] = {(1 - fr) * (1 - fc), (1 - fr) * fc, fr * (1 - fc), fr * fc};
  double sum = 0, weights = 0, plain = 0;
  int known = 0;
  for (int k = 0; k < 4; ++k) {
    if (std::isnan(corner[k])) continue;
    sum += weight[k] * corner[k];
    weights += weight[k];
    plain += corner[k];
    ++known;
  }
  if (known == 0) return std::nullopt;
  // On a void cell itself its neighbours' weights are all but nil: their mean.
  if (!(weights > 1e-6)) return plain / known;
  // At the middle of four cells each weighs 0.25; with one void the sum is divided by 0.75.
  return sum / weights;
}

}  // namespace terrain
