/*
 * Stores a track as unwrapped world points and thins it for each zoom level on demand. add() only
 * appends; at_zoom() resumes at the level's count of points seen, so a call handles just the
 * points added since the last one there. clear() must reset the levels too, or their counts would
 * run past the new track.
 */
#include "map/mercator_track.h"

#include <algorithm>
#include <cmath>

namespace map {

void MercatorTrack::clear() {
  points_.clear();
  for (Level& l : levels_) l = Level{};
}

bool MercatorTrack::add(double latitude, double longitude) {
  if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90 ||
      std::fabs(longitude) > 180)
    return false;
  WorldPoint p = project(latitude, longitude);
  if (!points_.empty()) p.x += std::round(points_.back().x - p.x);
  if (points_.empty()) {
    first_ = {latitude, longitude};
    bounds_ = {latitude, longitude, latitude, longitude};
  }
  last_ = {latitude, longitude};
  // Bounds keep the degrees as given, not unwrapped: fixes at 179 and -179 give -179 to 179.
  bounds_ = {std::min(bounds_[0], latitude), std::min(bounds_[1], longitude), std::max(bounds_[2], latitude),
             std::max(bounds_[3], longitude)};
  points_.push_back(p);
  return true;
}

std::optional<MercatorTrack::Bounds> MercatorTrack::bounds() const {
  if (points_.empty()) return std::nullopt;
  return bounds_;
}

const std::vector<WorldPoint>& MercatorTrack::at_zoom(int zoom) const {
  Level& level = levels_[std::size_t(std::clamp(zoom, 0, kMaxZoom))];
  const double tolerance = kTolerancePx / world_pixels(zoom);
  const double t2 = tolerance * tolerance;
  for (; level.seen < points_.size(); ++level.seen) {
    const WorldPoint& p = points_[level.seen];
    if (!level.kept.empty()) {
      const WorldPoint& k = level.kept.back();
      const double dx = p.x - k.x, dy = p.y - k.y;
      if (dx * dx + dy * dy < t2) continue;
    }
    level.kept.push_back(p);
  }
  return level.kept;
}

}  // namespace map
