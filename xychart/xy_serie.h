#pragma once
// The points an XY chart plots: the point record, the stored point and the
// series, which keeps its extents up to date as points arrive so that the
// chart's automatic range never walks the points.
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vcl/canvas/graphics.h"

class TXYChart;

// A point in world units (for the station's track: X longitude, Y latitude,
// decimal degrees).
struct TXYPoint {
  double X = 0;
  double Y = 0;
};

// Builds the record, X first.
inline TXYPoint XYPoint(double X, double Y) { return TXYPoint{X, Y}; }

// One stored point of a series.
class TXYObject {
 public:
  TXYObject() = default;
  TXYObject(double x, double y) : X(x), Y(y) {}
  double X = 0;  // world units
  double Y = 0;  // world units
};

// The list's index error: an index outside 0 to Count - 1.
class EListError : public std::out_of_range {
 public:
  explicit EListError(int index);
  int index;
};

// A series: its points in the order they were added, the pen of the line
// that joins them and the extents of its points (all 0 while it is empty).
class TXYSerie {
 public:
  TXYSerie() = default;
  TXYSerie(const TXYSerie&) = delete;
  TXYSerie& operator=(const TXYSerie&) = delete;

  // Appends P and returns its index; updates the extents (four comparisons).
  int AddXY(TXYPoint P);
  int Count() const { return static_cast<int>(items_.size()); }
  // Point `index`; EListError outside 0 to Count - 1.
  const TXYObject& Items(int index) const;
  const std::vector<TXYObject>& points() const { return items_; }

  // Draws the series as one polyline in the chart's canvas, through the
  // chart's world to pixel transform; the canvas pen is given back after.
  void Draw(TXYChart& Chart) const;

  vcl::TPen Pen;    // black, solid, width 1, copy mode when created
  double MaxX = 0;  // largest X of the points, world units
  double MaxY = 0;  // largest Y
  double MinX = 0;  // smallest X
  double MinY = 0;  // smallest Y

 private:
  std::vector<TXYObject> items_;
};
