#pragma once
// Where the map's labels go so that none covers another or a marker: each
// label offers a few boxes in its order of preference (right of its point,
// then below, above, on the left, ...); the labels are placed by priority,
// each in its first box that stays in the view and meets neither a label
// placed before it nor an obstacle. A label with no such box is left out:
// when the map is crowded, the least important labels go first.
#include <optional>
#include <vector>

namespace map {

struct LabelBox {
  double left = 0, top = 0, width = 0, height = 0;
  bool meets(const LabelBox& o) const {
    return left < o.left + o.width && o.left < left + width && top < o.top + o.height && o.top < top + height;
  }
};

struct LabelRequest {
  std::vector<LabelBox> boxes;  // in order of preference
  int priority = 0;             // lower is placed first; equal priorities in the order given
};

// For each request, the index of the box it was given, or nothing when it
// is left out. OBSTACLES (markers, the scale bar) are never covered.
std::vector<std::optional<std::size_t>> place_labels(double view_width, double view_height,
                                                     const std::vector<LabelBox>& obstacles,
                                                     const std::vector<LabelRequest>& requests);

}  // namespace map
