// The map's labels: placed by priority in their first free box, never over
// another label or a marker, never out of the view; the least important left
// out when nothing is free.
#include "map/label_layout.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using map::LabelBox;
using map::LabelRequest;

// Right of a point, then on its left, then below.
LabelRequest around(double x, double y, double w, int priority) {
  return {{{x + 8, y - 6, w, 12}, {x - 8 - w, y - 6, w, 12}, {x + 8, y + 8, w, 12}}, priority};
}

TEST(LabelLayout, ByPriorityInTheFirstFreeBox) {
  // Two points side by side: the second's label, more important, keeps its
  // right side; the first's goes to its left.
  const auto placed = map::place_labels(400, 300, {}, {around(100, 100, 80, 2), around(150, 100, 80, 1)});
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[1], 0u);
  EXPECT_EQ(placed[0], 1u);
}

TEST(LabelLayout, ObstaclesAndTheViewsEdgesAreAvoided) {
  // A marker right of the point, and the view's right edge: the label goes below.
  const std::vector<LabelBox> markers = {{40, 90, 14, 14}};
  const auto placed = map::place_labels(400, 300, markers, {around(30, 100, 60, 0), around(380, 200, 60, 0)});
  EXPECT_EQ(placed[0], 2u) << "not over the marker, nor out of the view on the left";
  EXPECT_EQ(placed[1], 1u) << "not past the right edge";
}

TEST(LabelLayout, WhenNothingIsFreeTheLeastImportantIsLeftOut) {
  // Three labels with one box each, all on the same spot: the order given
  // does not matter, the priority does.
  const LabelBox spot{10, 10, 100, 12};
  const auto placed = map::place_labels(400, 300, {}, {{{spot}, 5}, {{spot}, 1}, {{spot}, 3}});
  EXPECT_FALSE(placed[0]);
  EXPECT_EQ(placed[1], 0u);
  EXPECT_FALSE(placed[2]);
  // Equal priorities: the first given wins.
  const auto tie = map::place_labels(400, 300, {}, {{{spot}, 1}, {{spot}, 1}});
  EXPECT_EQ(tie[0], 0u);
  EXPECT_FALSE(tie[1]);
}

TEST(LabelLayout, ACrowdedMapHasNoOverlap) {
  std::mt19937 rng(28);
  std::uniform_real_distribution<double> x(0, 600), y(0, 400), w(30, 160);
  std::vector<LabelBox> markers;
  std::vector<LabelRequest> labels;
  for (int i = 0; i < 300; ++i) {
    const double px = x(rng), py = y(rng);
    markers.push_back({px - 5, py - 5, 10, 10});
    labels.push_back(around(px, py, w(rng), i % 7));
  }
  const auto placed = map::place_labels(600, 400, markers, labels);
  std::vector<LabelBox> boxes;
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (placed[i]) boxes.push_back(labels[i].boxes[*placed[i]]);
  ASSERT_GT(boxes.size(), 10u);
  ASSERT_LT(boxes.size(), labels.size()) << "this many labels cannot all fit";
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const LabelBox& b = boxes[i];
    EXPECT_TRUE(b.left >= 0 && b.top >= 0 && b.left + b.width <= 600 && b.top + b.height <= 400);
    for (std::size_t j = i + 1; j < boxes.size(); ++j) ASSERT_FALSE(b.meets(boxes[j])) << i << " and " << j;
    for (const LabelBox& m : markers) ASSERT_FALSE(b.meets(m));
  }
}

}  // namespace
