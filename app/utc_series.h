#pragma once
// The points of a chart against UTC time: (time, value) in time order, in 12
// bytes a point, bounded. Past `capacity` points the oldest stretch is thinned
// (each four points give their minimum and maximum), so that hours of fixes
// at any rate keep their envelope and a bounded memory. What the display gets
// is decimated to the pixel columns of the range it shows. No Qt here.
#include <cstddef>
#include <utility>
#include <vector>

namespace vorn {

class UtcSeries {
 public:
  struct Point {
    double t;  // seconds (UTC, unwrapped at midnight by the caller)
    double y;
    friend bool operator==(const Point&, const Point&) = default;
  };

  explicit UtcSeries(std::size_t capacity = std::size_t{1} << 20);

  // Adds a point at its time: after the last one, or among the earlier ones
  // (a late fix goes in where it belongs, after those of the same second). A
  // time or value that is not a finite number is left out (false).
  bool append(double t, double y);
  void clear();

  std::size_t size() const { return t_.size(); }
  bool empty() const { return t_.empty(); }
  Point at(std::size_t i) const { return {t_[i], double(y_[i])}; }
  double first_time() const { return t_.front(); }
  double last_time() const { return t_.back(); }
  // Minimum and maximum of the values whose time is in [t0, t1]; {0, 0} with
  // false when there is none.
  bool value_range(double t0, double t1, double& lo, double& hi) const;

  // The points to draw [t0, t1] on `columns` pixel columns: every point (and
  // the nearest one outside on either side, so the line reaches the edges)
  // when there are at most two a column, otherwise each column's minimum and
  // maximum in time order. Where two neighbouring points are more than `gap`
  // seconds apart (a silence of the payload), a break {t, NaN} goes between
  // them: the line stops there and starts again.
  std::vector<Point> visible(double t0, double t1, int columns, double gap = kNoGap) const;
  static constexpr double kNoGap = 1e300;

  std::size_t bytes_used() const { return t_.capacity() * sizeof(double) + y_.capacity() * sizeof(float); }

 private:
  void thin();
  std::size_t capacity_;
  std::vector<double> t_;
  std::vector<float> y_;
};

}  // namespace vorn
