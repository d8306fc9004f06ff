#pragma once
// A tile of ground heights: cells on a grid of latitude and longitude, the
// first row the northernmost, each cell's height in metres above sea level
// at its centre (NaN where the tile has none: a void). Plain C++, no Qt.
#include <cstddef>
#include <optional>
#include <vector>

namespace terrain {

struct ElevationGrid {
  double first_latitude = 0;   // of the centre of row 0 (the north)
  double first_longitude = 0;  // of the centre of column 0 (the west)
  double latitude_step = 0;    // degrees from one row to the next, southwards, > 0
  double longitude_step = 0;   // degrees from one column to the next, eastwards, > 0
  int rows = 0, columns = 0;
  std::vector<float> heights;  // rows * columns, row by row

  // Whether (lat, lon) lies between the centres of its outer cells.
  bool covers(double latitude, double longitude) const;
  // The height at (lat, lon), bilinear between the four cells around it.
  // A void among them is left out and the others' weights taken in its
  // place (on a void cell, the mean of its known neighbours); nothing when
  // all four are void or the point is not covered.
  std::optional<double> height_at(double latitude, double longitude) const;
  std::size_t cells() const { return heights.size(); }
};

}  // namespace terrain
