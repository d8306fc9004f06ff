#pragma once
// The view that holds a few places at once: the payload, the predicted
// landing with the circle of its uncertainty, the launch, the station. The
// largest whole zoom level at which all of them, with a margin of pixels for
// their markers and labels, fit the view's size, centred on their extent.
#include <optional>
#include <vector>

#include "map/web_mercator.h"

namespace map {

struct FitPlace {
  LatLon position;
  double radius_m = 0;  // a circle around it that must be in view too (0: the point alone)
};

struct FitView {
  WorldPoint centre;  // x on the world's first turn
  int zoom = 0;
};

// Nothing when there are no places or a position is not finite. Longitudes
// are taken on the turn of the world nearest the first place, so that places
// on either side of the antimeridian fit as neighbours. The zoom is kept
// within [MapView::kMinZoom, max_zoom]; a view smaller than twice the margin
// keeps half of its size for the places.
std::optional<FitView> fit_view(const std::vector<FitPlace>& places, int width_px, int height_px, int margin_px,
                                int max_zoom);

}  // namespace map
