/*
 * Converts between world coordinates and screen pixels for a view held as a centre, a zoom and a
 * size. Both directions and the tile list start from the same rounded origin, so points and tiles
 * line up. Changes of centre pass through set_centre, which keeps x in one turn and y inside the
 * world.
 */
#include "map/map_view.h"

#include <algorithm>
#include <cmath>

namespace map {

MapView::MapView(WorldPoint centre, int zoom, int width, int height) {
  set_size(width, height);
  set_zoom(zoom);
  set_centre(centre);
}

void MapView::set_size(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
}

void MapView::set_centre(WorldPoint c) {
  if (!std::isfinite(c.x) || !std::isfinite(c.y)) return;
  // Keeps the fractional part, for negative values too: 1.25 becomes 0.25 and -0.1 becomes 0.9.
  c.x -= std::floor(c.x);
  c.y = std::clamp(c.y, 0.0, 1.0);
  centre_ = c;
}

void MapView::set_zoom(int zoom) { zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom); }

double MapView::origin_x() const { return std::floor(width_ / 2.0 - centre_.x * world_pixels(zoom_) + 0.5); }
double MapView::origin_y() const { return std::floor(height_ / 2.0 - centre_.y * world_pixels(zoom_) + 0.5); }

// With the centre at 0.95, a point at 0.05 gets turn 1 and is drawn at 1.05, just right of the
// centre.
double MapView::nearest_turn(double x) const { return std::round(centre_.x - x); }

ScreenPoint MapView::to_screen_unwrapped(WorldPoint p) const {
  const double w = world_pixels(zoom_);
  return {origin_x() + p.x * w, origin_y() + p.y * w};
}

ScreenPoint MapView::to_screen(WorldPoint p) const {
  p.x += nearest_turn(p.x);
  return to_screen_unwrapped(p);
}

WorldPoint MapView::to_world(double x, double y) const {
  const double w = world_pixels(zoom_);
  return {(x - origin_x()) / w, (y - origin_y()) / w};
}

void MapView::zoom_at(double x, double y, int steps) {
  const int z = std::clamp(zoom_ + steps, kMinZoom, kMaxZoom);
  if (z == zoom_) return;
  // Read before the zoom changes, because to_world uses the current level.
  const WorldPoint under = to_world(x, y);
  zoom_ = z;
  const double w = world_pixels(zoom_);
  // Near the top or bottom the clamp on y can win, and the point then moves from under the mouse.
  set_centre({under.x - (x - width_ / 2.0) / w, under.y - (y - height_ / 2.0) / w});
}

void MapView::pan(double dx, double dy) {
  const double w = world_pixels(zoom_);
  set_centre({centre_.x - dx / w, centre_.y - dy / w});
}

std::vector<VisibleTile> MapView::visible_tiles() const {
  std::vector<VisibleTile> tiles;
  const double ox = origin_x(), oy = origin_y();
  const long long first_col = (long long)std::floor(-ox / kTileSize);
  // The last pixel is width - 1: a 256-pixel view with its origin at 0 needs column 0 only.
  const long long last_col = (long long)std::floor((width_ - 1 - ox) / kTileSize);
  const long long rows = 1LL << zoom_;
  const long long first_row = std::max(0LL, (long long)std::floor(-oy / kTileSize));
  const long long last_row = std::min(rows - 1, (long long)std::floor((height_ - 1 - oy) / kTileSize));
  // A view wider than the world lists the same key several times, each with its own left edge.
  for (long long r = first_row; r <= last_row; ++r)
    for (long long c = first_col; c <= last_col; ++c)
      tiles.push_back({{zoom_, wrap_column(zoom_, c), int(r)}, ox + double(c) * kTileSize, oy + double(r) * kTileSize});
  return tiles;
}

}  // namespace map
