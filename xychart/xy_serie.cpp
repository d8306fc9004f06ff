/*
 * Collects points while widening the extents, then maps them to pixels through the chart and draws
 * them as one line.
 */
#include "xychart/xy_serie.h"

#include "xychart/xy_chart.h"

EListError::EListError(int i)
    : std::out_of_range("List index out of bounds (" + std::to_string(i) + ")"), index(i) {}

int TXYSerie::AddXY(TXYPoint P) {
  items_.emplace_back(P.X, P.Y);
  // The first point must replace the initial zeros; otherwise X values 5 and 9 would leave MinX at
  // 0.
  if (items_.size() == 1) {
    MinX = MaxX = P.X;
    MinY = MaxY = P.Y;
  } else {
    MinX = MinX > P.X ? P.X : MinX;
    MinY = MinY > P.Y ? P.Y : MinY;
    MaxX = P.X > MaxX ? P.X : MaxX;
    MaxY = P.Y > MaxY ? P.Y : MaxY;
  }
  return Count() - 1;
}

const TXYObject& TXYSerie::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError(index);
  return items_[static_cast<std::size_t>(index)];
}

void TXYSerie::Draw(TXYChart& Chart) const {
  if (items_.empty()) return;
  vcl::TCanvas& canvas = Chart.Canvas();
  // Held by value, not by reference, so that assigning the series pen below leaves it intact.
  const vcl::TPen saved = canvas.Pen();
  canvas.Pen() = Pen;
  std::vector<vcl::TPoint> pixels(items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) {
    pixels[i] = Chart.XYToPixel(TXYPoint{items_[i].X, items_[i].Y});
  }
  canvas.Polyline(pixels);
  canvas.Pen() = saved;
}
