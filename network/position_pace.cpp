#include "network/position_pace.h"

#include <cmath>

namespace vorn::network {
namespace {

// Metres between two near points (an equirectangular distance: within a few
// hundred metres, far closer than the threshold needs).
double metres_between(double lat1, double lon1, double lat2, double lon2) {
  constexpr double kRadiusM = 6371008.8;
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  double dlon = std::fabs(lon2 - lon1);
  if (dlon > 180) dlon = 360 - dlon;
  const double x = dlon * kRad * std::cos((lat1 + lat2) / 2 * kRad);
  const double y = (lat2 - lat1) * kRad;
  return kRadiusM * std::sqrt(x * x + y * y);
}

}  // namespace

bool PositionPace::due(double latitude_deg, double longitude_deg, std::int64_t now_ms) {
  bool tell = !last_;
  if (last_) {
    const std::int64_t since = now_ms - last_->at_ms;
    const bool moved = metres_between(last_->latitude_deg, last_->longitude_deg, latitude_deg, longitude_deg) > kLeastMoveM;
    // A clock set back starts the pace again rather than silencing it.
    tell = since < 0 || since >= kRefreshMs || (since >= kShortestMs && moved);
  }
  if (tell) last_ = Told{latitude_deg, longitude_deg, now_ms};
  return tell;
}

}  // namespace vorn::network
