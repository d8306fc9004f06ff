#pragma once
// The compact point store behind a strip chart series.
//
// A point is a value and a label; its X is implicit (its index). The value
// takes 8 bytes; a null point (no value: X advances, nothing is drawn) is a
// NaN with a payload of its own, and a block of points that are all null holds
// no values at all.
//
// Labels are nearly always the decimal text of a counter that steps with the
// index ("1", "2", ... : label = index + k). Such stretches are kept as runs,
// one (first point, k) for the whole stretch, so that the label of a point
// that continues a run costs nothing. Other labels are kept per block of
// points: a number text ("448251.90", "  12.5", a counter out of step) is
// packed into a word of 4 bytes (its digits from a base of the block), or of 8
// once a label of the block needs more;
// any other text is kept exactly, byte for byte, in a side table and the word
// holds its index.
//
// Minima and maxima of blocks of points are kept up to date as points arrive
// (a pyramid of blocks of 64, 128, 256, ... points, half a byte a point), so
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

  // Bytes held for the points (values, labels, side table, pyramid, colour
  // list, gaps).
  std::size_t bytes_used() const;

  // Whether a label text that is not part of a run packs into a label word
  // (otherwise it goes to the side table).
  static bool packs(std::string_view label);

 private:
  static constexpr std::size_t kBlockBits = 12;  // 4096 points a block
  static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;
  static constexpr std::size_t kLeafBits = 6;  // pyramid level 0: blocks of 64
  static constexpr std::size_t kLeaf = std::size_t{1} << kLeafBits;
  static constexpr std::uint32_t kRun = 0xFFFFFFFF;

  // Points of a block, from `start` to the next segment's start (or the end),
  // whose labels are held the same way: a run (word == kRun, label = decimal
  // text of index + k), or label words from block.words[word] on.
  struct Segment {
    std::uint32_t start;
    std::uint32_t word;
    std::int64_t k;
  };
  struct Block {
    std::unique_ptr<double[]> y;          // nullptr while every point of the block is null
    std::vector<Segment> segments;        // by start; the first one starts at 0
    std::vector<std::uint32_t> narrow;    // label words, short form (while !wide)
    std::vector<std::uint64_t> words;     // label words, long form (once wide)
    std::uint64_t base = 0;               // added to the digits of the short form
    bool has_base = false;                // set by the block's first label word
    bool wide = false;
  };

  // The value of point i as held (the null NaN for a null point).
  double raw(std::size_t i) const {
    const double* y = blocks_[i >> kBlockBits].y.get();
    return y ? y[i & (kBlock - 1)] : null_value();
  }
  static double null_value();
  void push(double y, std::string_view label, bool null, TColor color);
  void push_value(std::size_t i, double y, bool null);
  void push_label(std::size_t i, std::string_view label);
  void push_word(Block& b, std::uint64_t word);
  void raw_min_max(std::size_t first, std::size_t last, MinMax& r) const;
  bool drawn(std::size_t i) const;

  std::vector<Block> blocks_;
  std::size_t size_ = 0;
  // The points up to the last one whose labels are the decimal text of
  // index + streak_k_, and how many they are (0: the last label is no counter).
  std::int64_t streak_k_ = 0;
  std::size_t streak_ = 0;
  std::vector<std::size_t> nan_like_null_;                  // values appended with the null NaN's bits
  std::vector<std::string> side_;                           // labels that do not pack
  std::vector<std::pair<std::size_t, std::size_t>> gaps_;   // runs [first, last) of gaps
  std::vector<std::pair<std::size_t, TColor>> colors_;      // points of another colour, by index
  std::vector<std::vector<MinMax>> levels_;                 // level k: blocks of 64 << k points
  MinMax all_;
  TColor default_color_ = clRed;
};

}  // namespace teechart
