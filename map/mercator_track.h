#pragma once
// A track on the map: its points in world coordinates, and for each zoom
// level the points worth drawing there. A point closer than half a pixel
// to the last one kept is left out at that level (every point left out lies
// within half a pixel of the line drawn), so that a track of hundreds of
// thousands of fixes draws as a few thousand segments when it is seen whole.
// The levels are thinned when first drawn and then follow the track as it
// grows.
//
// Longitudes are unwrapped: a point is put on the turn of the world nearest
// the point before it, so that a track across the antimeridian stays one
// line instead of crossing the whole world.
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "map/web_mercator.h"

namespace map {

class MercatorTrack {
 public:
  static constexpr double kTolerancePx = 0.5;

  void clear();
  // A position; ignored when it is not one (a latitude beyond +-90, a
  // longitude beyond +-180, a value that is not finite).
  bool add(double latitude, double longitude);

  std::size_t size() const { return points_.size(); }
  bool empty() const { return points_.empty(); }
  const std::vector<WorldPoint>& points() const { return points_; }
  const WorldPoint& last() const { return points_.back(); }
  const LatLon& last_position() const { return last_; }
  const LatLon& first_position() const { return first_; }
  // The extent of the positions added: {lat_min, lon_min, lat_max, lon_max}
  // in degrees; nothing for an empty track.
  using Bounds = std::array<double, 4>;
  std::optional<Bounds> bounds() const;

  // The points kept at a zoom level, the first point included; the last
  // point of the track is there only when it was kept (draw it after them).
  const std::vector<WorldPoint>& at_zoom(int zoom) const;

 private:
  struct Level {
    std::vector<WorldPoint> kept;
    std::size_t seen = 0;  // points of the track looked at
  };
  std::vector<WorldPoint> points_;
  LatLon first_, last_;
  Bounds bounds_{};
  mutable std::array<Level, kMaxZoom + 1> levels_;
};

}  // namespace map
