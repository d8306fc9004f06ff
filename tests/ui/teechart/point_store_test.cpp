// The compact point store: exact labels, null points, minima and maxima, and
// what a paint hands to the display.
#include "platform/teechart/point_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace teechart {
namespace {

TEST(PointStore, AppendNullClearAndCount) {
  PointStore s;
  EXPECT_EQ(s.size(), 0u);
  s.append(1.5, "1", clRed);
  s.append(-2.0, "2", clRed);
  s.append_null("3", clRed);
  s.append(4.0, "4", clRed);
  ASSERT_EQ(s.size(), 4u);  // X of the next point is 4
  EXPECT_FALSE(s.is_null(1));
  EXPECT_TRUE(s.is_null(2));
  EXPECT_EQ(s.value(1), -2.0);
  EXPECT_EQ(s.value(2), 0.0);
  EXPECT_EQ(s.label(2), "3");
  EXPECT_EQ(s.all().min, -2.0);  // the null point is no value
  EXPECT_EQ(s.all().max, 4.0);
  EXPECT_TRUE(s.has_gap(2, 3));
  EXPECT_FALSE(s.has_gap(0, 2));
  EXPECT_FALSE(s.has_gap(3, 4));

  s.clear();
  EXPECT_EQ(s.size(), 0u);
  EXPECT_TRUE(s.all().empty());
  EXPECT_FALSE(s.has_gap(0, 10));
  s.append(7.0, "1", clRed);  // X starts again at 0
  EXPECT_EQ(s.size(), 1u);
  EXPECT_EQ(s.value(0), 7.0);
  EXPECT_EQ(s.label(0), "1");
}

// Each label comes back byte for byte; the counter and number texts of the
// station are packed into the point, everything else goes to the side table.
TEST(PointStore, LabelsRoundTripExactly) {
  struct Case {
    std::string text;
    bool packed;
  };
  const std::vector<Case> cases = {
      {"0", true},
      {"1", true},
      {"123456", true},
      {"4503599627370495", true},   // 2^52 - 1
      {"9007199254740992", false},  // 2^53: beyond the packed digits
      {"12345678901234567", false},
      {"448251.90", true},  // an easting with two decimals
      {"  1234.50", true},  // filled with blanks to a width
      {"-3.25", true},
      {"-0", true},
      {"0.05", true},
      {"               7", true},   // 15 blanks
      {"                7", false},  // 16 blanks
      {"007", false},
      {"+1", false},
      {"1.", false},
      {".5", false},
      {"1e5", false},
      {"12 ", false},
      {"1.2.3", false},
      {"--1", false},
      {"", false},
      {" ", false},
      {"-", false},
      {"abc", false},
      {std::string("a\0b", 3), false},
      {"\xe9t\xe9 \x80\xff\xa0", false},  // Latin-1 bytes 128-255
  };
  PointStore s;
  for (const auto& c : cases) s.append(1.0, c.text, clRed);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("label \"" + cases[i].text + "\"");
    EXPECT_EQ(s.label(i), cases[i].text);
    EXPECT_EQ(PointStore::packs(cases[i].text), cases[i].packed);
  }
  // Same again for null points: the null flag does not disturb the label.
  PointStore n;
  for (const auto& c : cases) n.append_null(c.text, clRed);
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(n.label(i), cases[i].text);
}

TEST(PointStore, CounterLabelledPointsStayCompact) {
  PointStore s;
  const std::size_t n = 200000;
  for (std::size_t i = 0; i < n; ++i) s.append(std::sin(i * 0.01), std::to_string(i + 1), clRed);
  // 16 bytes a point, plus about one for the minima and maxima and the slack
  // of the last block of storage.
  EXPECT_LE(s.bytes_used(), n * 18);
  EXPECT_EQ(s.label(n - 1), std::to_string(n));
}

TEST(PointStore, ColoursOtherThanTheSeriesColourAreKept) {
  PointStore s;
  const TColor blue = 0xFF0000;
  s.append(1, "1", clRed);
  s.append(2, "2", blue);
  s.append_null("3", clRed);
  EXPECT_EQ(s.color(0), clRed);
  EXPECT_EQ(s.color(1), blue);
  EXPECT_EQ(s.color(2), clRed);
}

// Random values with some null points and some non-finite values.
void fill_random(PointStore& s, std::size_t n, unsigned seed, std::vector<double>& values,
                 std::vector<bool>& drawn) {
  s.clear();
  std::mt19937 rng(seed);
  std::normal_distribution<double> v(0.0, 100.0);
  std::uniform_int_distribution<int> kind(0, 199);
  values.assign(n, 0.0);
  drawn.assign(n, true);
  for (std::size_t i = 0; i < n; ++i) {
    const int k = kind(rng);
    if (k == 0) {
      s.append_null("x", clRed);
      drawn[i] = false;
    } else if (k == 1) {
      values[i] = std::numeric_limits<double>::quiet_NaN();
      drawn[i] = false;
      s.append(values[i], std::to_string(i), clRed);
    } else {
      values[i] = v(rng);
      s.append(values[i], std::to_string(i), clRed);
    }
  }
}

MinMax brute(const std::vector<double>& values, const std::vector<bool>& drawn, std::size_t a, std::size_t b) {
  MinMax r;
  for (std::size_t i = a; i < b; ++i)
    if (drawn[i]) r.add(values[i]);
  return r;
}

TEST(PointStore, RangeMinimaAndMaximaMatchBruteForce) {
  std::vector<double> values;
  std::vector<bool> drawn;
  for (std::size_t n : {1u, 31u, 32u, 33u, 1000u, 65537u}) {
    PointStore s;
    fill_random(s, n, static_cast<unsigned>(n), values, drawn);
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> pos(0, n);
    for (int q = 0; q < 500; ++q) {
      std::size_t a = pos(rng), b = pos(rng);
      if (a > b) std::swap(a, b);
      const MinMax got = s.min_max(a, b);
      const MinMax want = brute(values, drawn, a, b);
      ASSERT_EQ(got.empty(), want.empty()) << "n=" << n << " [" << a << "," << b << ")";
      if (!want.empty()) {
        ASSERT_EQ(got.min, want.min) << "n=" << n << " [" << a << "," << b << ")";
        ASSERT_EQ(got.max, want.max) << "n=" << n << " [" << a << "," << b << ")";
      }
      bool gap = false;
      for (std::size_t i = a; i < b; ++i) gap = gap || !drawn[i];
      ASSERT_EQ(s.has_gap(a, b), gap) << "n=" << n << " [" << a << "," << b << ")";
    }
    const MinMax all = brute(values, drawn, 0, n);
    EXPECT_EQ(s.all().empty(), all.empty());
    if (!all.empty()) {
      EXPECT_EQ(s.all().min, all.min);
      EXPECT_EQ(s.all().max, all.max);
    }
  }
}

// Decimated, every pixel column still shows its minimum and maximum, and the
// display gets at most two vertices a column.
TEST(PointStore, DecimationKeepsEveryColumnsMinimumAndMaximum) {
  std::vector<double> values;
  std::vector<bool> drawn;
  struct Case {
    std::size_t n;
    int columns;
  };
  for (const Case c : {Case{100000, 800}, Case{12345, 7}, Case{1601, 800}, Case{1000000, 685}}) {
    SCOPED_TRACE("n=" + std::to_string(c.n) + " columns=" + std::to_string(c.columns));
    PointStore s;
    fill_random(s, c.n, 11, values, drawn);
    const Polylines lines = s.decimate(c.columns);
    const std::size_t w = static_cast<std::size_t>(c.columns);
    std::vector<std::size_t> starts(w);  // first point of each column
    for (std::size_t k = 0; k < w; ++k) starts[k] = k * c.n / w;
    std::vector<MinMax> shown(w);
    std::size_t vertices = 0;
    for (const auto& line : lines) {
      EXPECT_FALSE(line.empty());
      for (const Vertex& v : line) {
        ++vertices;
        const auto x = static_cast<std::size_t>(v.x);
        const std::size_t k = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), x) - starts.begin()) - 1;
        shown[k].add(v.y);
      }
    }
    EXPECT_LE(vertices, 2 * w);
    for (std::size_t k = 0; k < w; ++k) {
      const MinMax want = brute(values, drawn, k * c.n / w, (k + 1) * c.n / w);
      ASSERT_EQ(shown[k].empty(), want.empty()) << "column " << k;
      if (!want.empty()) {
        ASSERT_EQ(shown[k].min, want.min) << "column " << k;
        ASSERT_EQ(shown[k].max, want.max) << "column " << k;
      }
    }
  }
}

TEST(PointStore, FewPointsAreHandedOverAsTheyAreAndBreakAtNulls) {
  PointStore s;
  for (int i = 0; i < 10; ++i) {
    if (i == 4 || i == 5)
      s.append_null(std::to_string(i), clRed);
    else
      s.append(i * 10.0, std::to_string(i), clRed);
  }
  const Polylines lines = s.decimate(800);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (std::vector<Vertex>{{0, 0}, {1, 10}, {2, 20}, {3, 30}}));
  EXPECT_EQ(lines[1], (std::vector<Vertex>{{6, 60}, {7, 70}, {8, 80}, {9, 90}}));

  PointStore only_nulls;
  for (int i = 0; i < 5000; ++i) only_nulls.append_null("1", clRed);
  EXPECT_TRUE(only_nulls.decimate(800).empty());
  EXPECT_TRUE(PointStore().decimate(800).empty());
}

TEST(PointStore, ADecimatedColumnWithANullStandsAlone) {
  PointStore s;
  const std::size_t n = 100000;  // 1000 points a column on 100 columns
  for (std::size_t i = 0; i < n; ++i) {
    if (i == 50500)
      s.append_null("", clRed);
    else
      s.append(i == 50100 ? 9.0 : 1.0, "1", clRed);
  }
  const Polylines lines = s.decimate(100);
  ASSERT_EQ(lines.size(), 3u);  // columns 0-49, column 50 alone, columns 51-99
  EXPECT_GE(lines[0].back().x, 49000);
  EXPECT_LE(lines[0].back().x, 49999);
  ASSERT_EQ(lines[1].size(), 2u);
  EXPECT_EQ(lines[1][0].y, 1.0);
  EXPECT_EQ(lines[1][1].y, 9.0);
  EXPECT_GE(lines[2].front().x, 51000);
  EXPECT_LE(lines[2].front().x, 51999);
}

}  // namespace
}  // namespace teechart
