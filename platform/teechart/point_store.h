#pragma once
// The compact point store behind a strip chart series.
//
// A point is a value and a label; its X is implicit (its index). A point takes
// 16 bytes: the value (8) and a label word (8). Labels are nearly always the
// decimal text of a counter ("1", "2", ...) or a fixed-point number text
// ("448251.90", "  12.5"); such texts are packed into the label word. Any other
// text is kept exactly, byte for byte, in a side table and the word holds its
// index. A null point (no value: X advances, nothing is drawn) is a flag of the
// label word.
//
// Minima and maxima of blocks of points are kept up to date as points arrive
// (a pyramid of blocks of 32, 64, 128, ... points, about 1 byte a point), so
// that the minimum and maximum of any index range cost O(log n) and a paint
// never walks all points.
//
// No Qt here.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace teechart {

// A colour as the platform writes it: 0x00BBGGRR.
using TColor = std::int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clWhite = 0xFFFFFF;

// Minimum and maximum of the values of a range; empty when it holds no value.
struct MinMax {
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();

  bool empty() const { return !(min <= max); }
  void add(double v) {
    if (v < min) min = v;
    if (v > max) max = v;
  }
  void add(const MinMax& o) {
    if (o.min < min) min = o.min;
    if (o.max > max) max = o.max;
  }
};
static_assert(sizeof(MinMax) == 16);

// One vertex handed to the display: x is the point index (fractional for the
// middle of a pixel column), y the value.
struct Vertex {
  double x;
  double y;
  friend bool operator==(const Vertex&, const Vertex&) = default;
};

// Connected runs of vertices; the line breaks between runs.
using Polylines = std::vector<std::vector<Vertex>>;

class PointStore {
 public:
  PointStore();
  ~PointStore();
  PointStore(const PointStore&) = delete;
  PointStore& operator=(const PointStore&) = delete;

  // Appends a point at X = size(). A colour other than default_color() is
  // remembered for that point.
  void append(double y, std::string_view label, TColor color);
  // Appends a point without a value.
  void append_null(std::string_view label, TColor color);
  // Removes every point and frees their memory.
  void clear();

  std::size_t size() const { return size_; }
  bool is_null(std::size_t i) const;
  // The value of point i; 0 for a null point.
  double value(std::size_t i) const;
  // The label text of point i, exactly as appended.
  std::string label(std::size_t i) const;
  TColor color(std::size_t i) const;

  // The colour of points appended without another one (the series colour).
  TColor default_color() const { return default_color_; }
  void set_default_color(TColor c) { default_color_ = c; }

  // Minimum and maximum of the values in [first, last) (null points left out).
  MinMax min_max(std::size_t first, std::size_t last) const;
  // Minimum and maximum of every value.
  const MinMax& all() const { return all_; }
  // Whether [first, last) holds a point that is not drawn: a null point, or
  // a value that is not finite (kept as appended, left out of the minima and
  // maxima, and drawn as a break of the line like a null point).
  bool has_gap(std::size_t first, std::size_t last) const;

  // What the display needs to draw every point on `columns` pixel columns:
  // all points when there are at most 2 a column, otherwise for each column
  // its minimum and maximum, in the middle of the column (a vertical stroke
  // that the line joins from the column before). The line breaks at gaps; a
  // column holding a gap is drawn on its own.
  Polylines decimate(int columns) const;

  // Bytes held for the points (store, side table, pyramid, colour list).
  std::size_t bytes_used() const;

  // How a label text is held: packed in the point or in the side table.
  static bool packs(std::string_view label);

 private:
  struct Point {
    double y;
    std::uint64_t word;
  };
  static_assert(sizeof(Point) == 16);
  static constexpr std::size_t kChunkBits = 12;  // 4096 points, 64 KiB a chunk
  static constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;
  static constexpr std::size_t kLeafBits = 5;  // pyramid level 0: blocks of 32
  static constexpr std::size_t kLeaf = std::size_t{1} << kLeafBits;

  const Point& at(std::size_t i) const { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
  void push(double y, std::uint64_t word, TColor color);
  std::uint64_t encode_label(std::string_view label);

  std::vector<std::unique_ptr<Point[]>> chunks_;
  std::size_t size_ = 0;
  std::vector<std::string> side_;                          // labels that do not pack
  std::vector<std::pair<std::size_t, std::size_t>> gaps_;   // runs [first, last) of gaps
  std::vector<std::pair<std::size_t, TColor>> colors_;      // points of another colour, by index
  std::vector<std::vector<MinMax>> levels_;                 // level k: blocks of 32 << k points
  MinMax all_;
  TColor default_color_ = clRed;
};

}  // namespace teechart
