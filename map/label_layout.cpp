/*
 * Places labels greedily: requests are visited by priority, each takes its first free box, and
 * that box then blocks the later ones. A choice is not revisited, so a label may be left out even
 * where another arrangement would hold them all.
 */
#include "map/label_layout.h"

#include <algorithm>
#include <numeric>

namespace map {

std::vector<std::optional<std::size_t>> place_labels(double view_width, double view_height,
                                                     const std::vector<LabelBox>& obstacles,
                                                     const std::vector<LabelRequest>& requests) {
  std::vector<std::size_t> order(requests.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Only indexes are sorted, so the answers stay in the requests' order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return requests[a].priority < requests[b].priority; });
  std::vector<std::optional<std::size_t>> chosen(requests.size());
  std::vector<LabelBox> taken = obstacles;
  for (const std::size_t i : order) {
    const std::vector<LabelBox>& boxes = requests[i].boxes;
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      const LabelBox& b = boxes[k];
      const bool inside = b.left >= 0 && b.top >= 0 && b.left + b.width <= view_width && b.top + b.height <= view_height;
      if (!inside) continue;
      // Boxes that merely share an edge do not meet.
      if (std::any_of(taken.begin(), taken.end(), [&](const LabelBox& t) { return t.meets(b); })) continue;
      chosen[i] = k;
      taken.push_back(b);
      break;
    }
  }
  return chosen;
}

}  // namespace map
