/*
 * Widens one box in world units around the places and their circles, then tries zoom levels from
 * the closest outwards until the box fits the usable pixels. A single value that is not finite
 * refuses the whole fit.
 */
#include "map/fit_view.h"

#include <algorithm>
#include <cmath>

#include "map/map_view.h"

namespace map {

std::optional<FitView> fit_view(const std::vector<FitPlace>& places, int width_px, int height_px, int margin_px,
                                int max_zoom) {
  if (places.empty()) return std::nullopt;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0, first_x = 0;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const FitPlace& f = places[i];
    if (!std::isfinite(f.position.latitude) || !std::isfinite(f.position.longitude) || !std::isfinite(f.radius_m))
      return std::nullopt;
    WorldPoint p = project(f.position.latitude, f.position.longitude);
    if (i == 0) first_x = p.x;
    // With the first place at longitude 179 (x 0.9972), one at -179 (x 0.0028) moves to 1.0028:
    // the box spans 2 degrees, not 358.
    p.x -= std::round(p.x - first_x);  // the turn nearest the first place
    // The circle in world units: Mercator's scale grows as 1 / cos(latitude).
    const double lat = std::clamp(f.position.latitude, -kMaxLatitude, kMaxLatitude);
    const double r = std::max(0.0, f.radius_m) / (2 * M_PI * kEarthRadius * std::cos(lat * M_PI / 180));
    if (i == 0) {
      x0 = p.x - r, x1 = p.x + r, y0 = p.y - r, y1 = p.y + r;
    } else {
      x0 = std::min(x0, p.x - r), x1 = std::max(x1, p.x + r);
      y0 = std::min(y0, p.y - r), y1 = std::max(y1, p.y + r);
    }
  }
  // From four margins up, the margin comes off both sides; below that, half the size is kept. With
  // a margin of 48, 200 pixels leave 104 and 150 leave 75.
  auto usable = [margin_px](int size) { return std::max(size - 2 * margin_px, size / 2); };
  const double w = std::max(1, usable(width_px)), h = std::max(1, usable(height_px));
  const int top = std::clamp(max_zoom, MapView::kMinZoom, kMaxZoom);
  // Stays when the box fits at no level.
  int zoom = MapView::kMinZoom;
  for (int z = top; z >= MapView::kMinZoom; --z) {
    const double world = world_pixels(z);
    if ((x1 - x0) * world <= w && (y1 - y0) * world <= h) {
      zoom = z;
      break;
    }
  }
  WorldPoint centre{(x0 + x1) / 2, std::clamp((y0 + y1) / 2, 0.0, 1.0)};
  centre.x -= std::floor(centre.x);
  return FitView{centre, zoom};
}

}  // namespace map
