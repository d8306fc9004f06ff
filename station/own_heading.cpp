/*
 * Keeps a short queue of positions in strictly increasing time and, on request, searches it
 * backwards from the newest for a bearing.
 */
#include "station/own_heading.h"

#include <chrono>

#include "geo/geodesy.h"

namespace vorn::station {
namespace {

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

void OwnHeading::add(double latitude_deg, double longitude_deg, Clock::time_point at) {
  if (!positions_.empty() && at <= positions_.back().at) return;
  // The position just added has age 0, so the trimming stops there and front() always exists.
  positions_.push_back({latitude_deg, longitude_deg, at});
  while (seconds(at - positions_.front().at) > kWindowS) positions_.pop_front();
}

std::optional<double> OwnHeading::heading_deg(Clock::time_point now) const {
  if (positions_.empty() || seconds(now - positions_.back().at) > kFreshS) return std::nullopt;
  const Taken& newest = positions_.back();
  // At 6 m/s with one position a second, those 6, 12 and 18 m back are passed over and the fourth,
  // 24 m back, gives the bearing.
  for (auto it = positions_.rbegin() + 1; it != positions_.rend(); ++it) {
    if (seconds(newest.at - it->at) > kWindowS) break;
    const auto g = geo::geodesic_inverse(it->latitude, it->longitude, newest.latitude, newest.longitude);
    if (g && g->distance_m >= kMinDistanceM) return g->initial_bearing_deg;
  }
  return std::nullopt;
}

}  // namespace vorn::station
