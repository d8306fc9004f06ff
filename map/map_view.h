#pragma once
// What the map shows: the world point at the centre of the view, the zoom
// level (whole levels only, so that tiles are drawn pixel for pixel), and the
// view's size; the screen position of a world point and back, the zoom
// around a point of the screen (the point under the mouse stays where it is)
// and the pan. The world's origin falls on a whole pixel, so that tiles land
// on whole pixels and every point is placed against the same origin.
#include <vector>

#include "map/web_mercator.h"

namespace map {

struct ScreenPoint {
  double x = 0;  // pixels from the view's left edge
  double y = 0;  // pixels from the view's top edge
};

// A tile of the view and where its top-left corner falls on the screen.
struct VisibleTile {
  TileKey key;   // column brought onto the world's first turn
  double left = 0, top = 0;
};

class MapView {
 public:
  static constexpr int kMinZoom = 1;

  MapView() = default;
  MapView(WorldPoint centre, int zoom, int width, int height);

  WorldPoint centre() const { return centre_; }
  int zoom() const { return zoom_; }
  int width() const { return width_; }
  int height() const { return height_; }

  void set_size(int width, int height);
  // The centre's x is kept on the world's first turn, its y within the world.
  void set_centre(WorldPoint centre);
  void set_zoom(int zoom);  // clamped to kMinZoom .. kMaxZoom

  // Screen pixels of the world's origin (x = 0, y = 0) at this zoom.
  double origin_x() const;
  double origin_y() const;
  // The screen position of a world point, on the turn of the world nearest
  // the centre.
  ScreenPoint to_screen(WorldPoint p) const;
  // The same without choosing a turn: the point's x as it is.
  ScreenPoint to_screen_unwrapped(WorldPoint p) const;
  // The turn of the world (a whole number) that brings an x nearest the centre.
  double nearest_turn(double x) const;
  WorldPoint to_world(double x, double y) const;

  // Changes the zoom by `steps` levels keeping the world point under (x, y) there.
  void zoom_at(double x, double y, int steps);
  // Moves the map by (dx, dy) screen pixels (the map follows the mouse).
  void pan(double dx, double dy);

  // The tiles that cover the view, row by row (rows beyond the world's top
  // and bottom are left out).
  std::vector<VisibleTile> visible_tiles() const;

 private:
  WorldPoint centre_{0.5, 0.5};
  int zoom_ = 2;
  int width_ = 0, height_ = 0;
};

}  // namespace map
