/*
 * Stores samples in two parallel vectors, times and values, and reduces them for drawing. append()
 * lets no time go backwards, and the binary searches in value_range() and visible() depend on that
 * order. When the store is full, thin() drops points from its older half but keeps the extremes,
 * so peaks survive with a coarser time step.
 */
#include "app/utc_series.h"

#include <algorithm>
#include <cmath>

namespace vorn {

// The floor of 64 guarantees thin() something to remove: below 8 points it would find no whole
// group of four.
UtcSeries::UtcSeries(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 64)) {}

bool UtcSeries::append(double t, double y) {
  if (!std::isfinite(t) || !std::isfinite(y)) return false;
  // Equal times are accepted; only a step back is refused.
  if (!t_.empty() && t < t_.back()) return false;
  if (t_.size() >= capacity_) thin();
  t_.push_back(t);
  y_.push_back(static_cast<float>(y));
  return true;
}

void UtcSeries::clear() {
  // Swapping with an empty vector also gives the memory back, which clear() need not do.
  std::vector<double>().swap(t_);
  std::vector<float>().swap(y_);
}

// The older half is brought to half its points: each group of four keeps its
// lowest and highest value, in their time order.
void UtcSeries::thin() {
  // Rounded down to whole groups of four: 70 points give 32 old ones, which become 16.
  const std::size_t old = (t_.size() / 2) / 4 * 4;
  std::size_t out = 0;
  for (std::size_t g = 0; g < old; g += 4) {
    std::size_t lo = g, hi = g;
    for (std::size_t i = g + 1; i < g + 4; ++i) {
      if (y_[i] < y_[lo]) lo = i;
      if (y_[i] > y_[hi]) hi = i;
    }
    // In a flat group lo and hi are the same point, which is then written twice, so each group
    // still yields two. Writing in place works because `out` never gets ahead of the group being
    // read.
    const std::size_t a = std::min(lo, hi), b = std::max(lo, hi);
    t_[out] = t_[a];
    y_[out++] = y_[a];
    t_[out] = t_[b];
    y_[out++] = y_[b];
  }
  const std::size_t rest = t_.size() - old;
  std::copy(t_.begin() + std::ptrdiff_t(old), t_.end(), t_.begin() + std::ptrdiff_t(out));
  std::copy(y_.begin() + std::ptrdiff_t(old), y_.end(), y_.begin() + std::ptrdiff_t(out));
  t_.resize(out + rest);
  y_.resize(out + rest);
}

bool UtcSeries::value_range(double t0, double t1, double& lo, double& hi) const {
  auto first = std::lower_bound(t_.begin(), t_.end(), t0);
  // Searching from `first` makes a reversed range empty.
  auto last = std::upper_bound(first, t_.end(), t1);
  lo = hi = 0;
  if (first == last) return false;
  auto [mn, mx] = std::minmax_element(y_.begin() + (first - t_.begin()), y_.begin() + (last - t_.begin()));
  lo = *mn;
  hi = *mx;
  return true;
}

std::vector<UtcSeries::Point> UtcSeries::visible(double t0, double t1, int columns) const {
  std::vector<Point> out;
  // Written as a negation so that a NaN bound is turned away too.
  if (t_.empty() || !(t1 >= t0)) return out;
  std::size_t first = std::size_t(std::lower_bound(t_.begin(), t_.end(), t0) - t_.begin());
  std::size_t last = std::size_t(std::upper_bound(t_.begin(), t_.end(), t1) - t_.begin());
  // One point beyond each edge, so the line runs to the border.
  if (first > 0) --first;
  if (last < t_.size()) ++last;
  columns = std::max(columns, 1);
  // Few enough points go out unreduced; an instant does too, as its column width would be zero.
  if (last - first <= std::size_t(columns) * 2 || t1 == t0) {
    out.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) out.push_back(at(i));
    return out;
  }
  out.reserve(std::size_t(columns) * 2 + 2);
  const double width = (t1 - t0) / columns;
  std::size_t i = first;
  // The point before the range stands alone.
  if (t_[i] < t0) out.push_back(at(i++));
  while (i < last) {
    if (t_[i] > t1) {
      out.push_back(at(i++));
      continue;
    }
    // A point at t1 itself would fall one past the end: over 0 to 100 s in 50 columns, 100 / 2
    // gives 50, brought back to 49.
    const int column = std::min(columns - 1, int((t_[i] - t0) / width));
    const double end = t0 + width * (column + 1);
    // The point at i is in this column whatever the rounding of `end`.
    std::size_t lo = i, hi = i, j = i + 1;
    for (; j < last && (t_[j] < end || column == columns - 1) && t_[j] <= t1; ++j) {
      if (y_[j] < y_[lo]) lo = j;
      if (y_[j] > y_[hi]) hi = j;
    }
    // The column's lowest and highest points go out in time order, or once if they are the same.
    out.push_back(at(std::min(lo, hi)));
    if (lo != hi) out.push_back(at(std::max(lo, hi)));
    i = j;
  }
  return out;
}

}  // namespace vorn
