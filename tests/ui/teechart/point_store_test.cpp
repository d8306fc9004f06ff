// The compact point store: exact labels, null points, minima and maxima, and
// what a paint hands to the display.
#include "platform/teechart/point_store.h"
#include "tests/support/exact_eq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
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
  EXPECT_EXACT_EQ(s.value(1), -2.0);
  EXPECT_EXACT_EQ(s.value(2), 0.0);
  EXPECT_EQ(s.label(2), "3");
  EXPECT_EXACT_EQ(s.all().min, -2.0);  // the null point is no value
  EXPECT_EXACT_EQ(s.all().max, 4.0);
  EXPECT_TRUE(s.has_gap(2, 3));
  EXPECT_FALSE(s.has_gap(0, 2));
  EXPECT_FALSE(s.has_gap(3, 4));

  s.clear();
  EXPECT_EQ(s.size(), 0u);
  EXPECT_TRUE(s.all().empty());
  EXPECT_FALSE(s.has_gap(0, 10));
  s.append(7.0, "1", clRed);  // X starts again at 0
  EXPECT_EQ(s.size(), 1u);
  EXPECT_EXACT_EQ(s.value(0), 7.0);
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

// Labels as the station's series get them: counters in step with the index
// (held as runs), broken, resumed, interleaved, repeated, restarted, beside
// number texts and texts of any bytes. Each case is a list of appends; every
// label, null flag and value must come back.
struct Append {
  std::string label;
  bool null = false;
};
using Feed = std::vector<Append>;

// count labels "first", "first + 1", ...
Feed counter(std::size_t count, std::size_t first, bool null = false) {
  Feed f;
  for (std::size_t i = 0; i < count; ++i) f.push_back({std::to_string(first + i), null});
  return f;
}

Feed operator+(Feed a, const Feed& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void check_feed(const PointStore& s, const Feed& feed) {
  ASSERT_EQ(s.size(), feed.size());
  for (std::size_t i = 0; i < feed.size(); ++i) {
    ASSERT_EQ(s.label(i), feed[i].label) << "point " << i;
    ASSERT_EQ(s.is_null(i), feed[i].null) << "point " << i;
    ASSERT_EXACT_EQ(s.value(i), feed[i].null ? 0.0 : static_cast<double>(i % 1000)) << "point " << i;
  }
}

void append_feed(PointStore& s, const Feed& feed) {
  for (const Append& a : feed) {
    if (a.null)
      s.append_null(a.label, clRed);
    else
      s.append(static_cast<double>(s.size() % 1000), a.label, clRed);
  }
}

TEST(PointStore, LabelsComeBackWhateverTheirPattern) {
  struct Case {
    const char* name;
    Feed feed;
  };
  Feed interleaved;  // two counters by turns, the second one now and then twice
  for (std::size_t t = 1, g = 1; interleaved.size() < 20000; ++t) {
    interleaved.push_back({std::to_string(t)});
    interleaved.push_back({std::to_string(g++)});
    if (t % 50 == 0) interleaved.push_back({std::to_string(g++)});
  }
  Feed nulls_in_runs;  // a counter over values and nulls, nulls in stretches
  for (std::size_t i = 0; i < 20000; ++i) nulls_in_runs.push_back({std::to_string(i + 1), (i / 700) % 3 == 1 || i % 11 == 0});
  Feed repeats;  // a counter that stays, steps, and starts again
  for (std::size_t i = 0, v = 1; i < 12000; ++i) {
    repeats.push_back({std::to_string(v)});
    if (i % 5 != 2) ++v;
    if (i == 6000) v = 1;
  }
  Feed almost_runs;  // 7 in step, then one out, again and again
  for (std::size_t i = 0; i < 10000; ++i) almost_runs.push_back({i % 8 == 7 ? "x" : std::to_string(i + 1)});
  Feed odd_texts = counter(100, 1);
  for (const char* t : {"007", "", " ", "\xff\x80\xe9", "12 ", "-1", "+7", "1.5", "  7", "0"})
    odd_texts = odd_texts + Feed{{t}} + counter(20, odd_texts.size() + 2);
  Feed wide_then_short = counter(100, 1) + Feed{{"123456789.123"}, {"4503599627370495"}} + counter(3000, 5) +
                         Feed{{"448251.90"}, {"  12.50"}};
  Feed number_shapes;  // each text opens a block of its own, after a short label
  for (const char* t : {"0.05", "-0.00", "   7", "    7.25", "               7", "1.234", "1.2345", "-  1", "134217727",
                        "134217728", "13421772.8", "-0", "0.000000000000001"})
    number_shapes = number_shapes + Feed{{"5"}, {t}} + counter(4094, 1);
  Feed from_a_base;  // large numbers, near the block's first one, then beyond
  for (const Feed& f : {Feed{{"900000000"}, {"900000001"}, {"833000000"}, {"832000000"}},
                        Feed{{"5400000.25"}, {"-5400100.75"}, {"0.05"}},
                        Feed{{"967108863"}, {"1034217726"}, {"899999999"}, {"1034217727"}},
                        Feed{{"967108863"}, {"899999998"}}})
    from_a_base = from_a_base + f + counter(4096 - f.size(), 1);
  Feed eastings;
  for (std::size_t i = 0; i < 9000; ++i) {
    char text[24];
    std::snprintf(text, sizeof text, "%7.2f", (i % 3 == 0 ? -1.0 : 1.0) * static_cast<double>(i) * 51.37);
    eastings.push_back({text});
  }
  const std::vector<Case> cases = {
      {"a counter from 1 over several blocks", counter(20000, 1)},
      {"a counter from 0, and one far from the index", counter(5000, 0) + counter(5000, 900000000)},
      {"broken by a text, then resumed", counter(5, 1) + Feed{{"x"}} + counter(5000, 7)},
      {"a label 1 at index 5, then the counter again", counter(5, 1) + Feed{{"1"}} + counter(5000, 7)},
      {"a break on each side of a block's end", counter(4095, 1) + Feed{{"a"}} + Feed{{"b"}} + counter(9000, 4098)},
      {"resumed just before a block's end", counter(4000, 1) + Feed{{"a"}} + counter(5000, 4002)},
      {"counters of 18 digits and beyond", counter(20, 999999999999999990) + counter(20, 4503599627370490) +
                                               Feed{{"9999999999999999999"}, {"18446744073709551616"}} + counter(20, 1)},
      {"two counters interleaved", interleaved},
      {"nulls within runs", nulls_in_runs},
      {"only nulls", counter(9000, 1, true)},
      {"a counter that repeats and restarts", repeats},
      {"never long enough in step", almost_runs},
      {"texts that are no counter amid a counter", odd_texts},
      {"a block whose words grow long, then short labels", wide_then_short},
      {"number texts of every shape", number_shapes},
      {"large numbers from a block's base", from_a_base},
      {"eastings", eastings},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointStore s;
    append_feed(s, c.feed);
    check_feed(s, c.feed);
  }
}

// Random mixtures of the same, against the labels appended.
TEST(PointStore, RandomLabelMixturesComeBack) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> kind(0, 99);
    std::uniform_int_distribution<int> len(1, 40);
    Feed feed;
    std::size_t k = 1;
    while (feed.size() < 15000) {
      const int n = len(rng);
      const int what = kind(rng);
      for (int j = 0; j < n; ++j) {
        const bool null = kind(rng) < 10;
        const std::size_t i = feed.size();
        if (what < 60)
          feed.push_back({std::to_string(i + k), null});
        else if (what < 75)
          feed.push_back({std::to_string(i / 2 + k), null});
        else if (what < 85)
          feed.push_back({std::to_string(kind(rng)), null});
        else if (what < 95)
          feed.push_back({"  " + std::to_string(kind(rng)) + ".5", null});
        else
          feed.push_back({std::string(1, static_cast<char>(kind(rng) + 150)), null});
      }
      if (kind(rng) < 30) k = static_cast<std::size_t>(kind(rng)) * 1000;
    }
    PointStore s;
    append_feed(s, feed);
    check_feed(s, feed);
  }
}

TEST(PointStore, ClearThenTheCounterStartsAgainAtOne) {
  PointStore s;
  append_feed(s, counter(10000, 1));
  s.clear();
  EXPECT_EQ(s.bytes_used(), 0u);
  const Feed again = counter(3, 1) + Feed{{"x"}} + counter(6000, 5);
  append_feed(s, again);
  check_feed(s, again);
}

// What a point costs once a million are held, by the labels it gets.
TEST(PointStore, BytesPerPointAtAMillionPoints) {
  struct Case {
    const char* name;
    std::function<std::string(std::size_t)> label;
    bool null;
    double max_bytes;
  };
  const std::vector<Case> cases = {
      {"a counter in step (a measure chart)", [](std::size_t i) { return std::to_string(i + 1); }, false, 9.0},
      {"a counter in step on nulls (a chart without measure)", [](std::size_t i) { return std::to_string(i + 1); },
       true, 0.6},
      {"two counters interleaved (fix qualities among frames)", [](std::size_t i) { return std::to_string(i / 2 + 1); },
       false, 13.0},
      {"eastings", [](std::size_t i) {
         char text[24];
         std::snprintf(text, sizeof text, "%7.2f", 448000.0 + static_cast<double>(i % 100000) * 0.37);
         return std::string(text);
       }, false, 13.0},
      {"large counters out of step", [](std::size_t i) { return std::to_string(3 * i + 1000000000); }, false, 13.0},
      // Beyond the station's labels: numbers that need the long form.
      {"four decimals", [](std::size_t i) { return std::to_string(i % 10000) + ".2500"; }, false, 17.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointStore s;
    const std::size_t n = 1000000;
    for (std::size_t i = 0; i < n; ++i) {
      if (c.null)
        s.append_null(c.label(i), clRed);
      else
        s.append(std::sin(static_cast<double>(i) * 0.01), c.label(i), clRed);
    }
    EXPECT_LE(static_cast<double>(s.bytes_used()) / static_cast<double>(n), c.max_bytes);
    EXPECT_EQ(s.label(n - 1), c.label(n - 1));
    EXPECT_EQ(s.label(n / 2), c.label(n / 2));
  }
}

// Values that are not finite are kept as given (they are no null point), NaN
// payloads included, wherever they stand in a block.
TEST(PointStore, NonFiniteValuesAreKeptBitForBit) {
  const std::vector<std::uint64_t> bits = {
      0x7FF8000000000000,  // the usual quiet NaN
      0xFFF8000000000000,  // with its sign
      0x7FF0000000000001,  // signalling
      0x7FF84E554C4C5054,  // the NaN that null points are held as
      0x7FFFFFFFFFFFFFFF,
      0x7FF0000000000000,  // +inf
      0xFFF0000000000000,  // -inf
  };
  PointStore s;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < 5000; ++i) s.append_null(std::to_string(s.size() + 1), clRed);  // a block of nulls first
    for (const std::uint64_t b : bits) s.append(std::bit_cast<double>(b), std::to_string(s.size() + 1), clRed);
    s.append_null("n", clRed);
  }
  std::size_t checked = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::size_t r = i % (5000 + bits.size() + 1);
    if (r < 5000 || r == 5000 + bits.size()) {
      ASSERT_TRUE(s.is_null(i)) << i;
      ASSERT_EXACT_EQ(s.value(i), 0.0) << i;
      continue;
    }
    ASSERT_FALSE(s.is_null(i)) << i;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(s.value(i)), bits[r - 5000]) << i;
    ++checked;
  }
  EXPECT_EQ(checked, 2 * bits.size());
  EXPECT_TRUE(s.all().empty());  // none of them is a value to scale on
  EXPECT_TRUE(s.has_gap(5000, 5001));
  EXPECT_TRUE(s.decimate(800).empty());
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
  for (std::size_t n : {1u, 31u, 32u, 33u, 127u, 128u, 129u, 1000u, 4097u, 65537u}) {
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
        ASSERT_EXACT_EQ(got.min, want.min) << "n=" << n << " [" << a << "," << b << ")";
        ASSERT_EXACT_EQ(got.max, want.max) << "n=" << n << " [" << a << "," << b << ")";
      }
      bool gap = false;
      for (std::size_t i = a; i < b; ++i) gap = gap || !drawn[i];
      ASSERT_EQ(s.has_gap(a, b), gap) << "n=" << n << " [" << a << "," << b << ")";
    }
    const MinMax all = brute(values, drawn, 0, n);
    EXPECT_EQ(s.all().empty(), all.empty());
    if (!all.empty()) {
      EXPECT_EXACT_EQ(s.all().min, all.min);
      EXPECT_EXACT_EQ(s.all().max, all.max);
    }
  }
}

// Whole blocks of nulls hold no values: ranges across them, and a value that
// arrives in the middle of a block after nulls, still give the right answers.
TEST(PointStore, RangesAcrossBlocksOfNulls) {
  PointStore s;
  std::vector<double> values;
  std::vector<bool> drawn;
  auto add = [&](bool null, double v) {
    if (null)
      s.append_null(std::to_string(s.size() + 1), clRed);
    else
      s.append(v, std::to_string(s.size() + 1), clRed);
    values.push_back(null ? 0.0 : v);
    drawn.push_back(!null);
  };
  for (std::size_t i = 0; i < 3000; ++i) add(false, std::cos(static_cast<double>(i)));
  for (std::size_t i = 0; i < 10000; ++i) add(true, 0);  // blocks with no value at all
  add(false, 42.0);                                      // the first value of a block, mid-block
  for (std::size_t i = 0; i < 700; ++i) add(true, 0);
  for (std::size_t i = 0; i < 5000; ++i) add(false, -std::sin(static_cast<double>(i)));
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(s.is_null(i), !drawn[i]) << i;
  std::mt19937 rng(3);
  std::uniform_int_distribution<std::size_t> pos(0, n);
  for (int q = 0; q < 2000; ++q) {
    std::size_t a = pos(rng), b = pos(rng);
    if (a > b) std::swap(a, b);
    const MinMax got = s.min_max(a, b);
    const MinMax want = brute(values, drawn, a, b);
    ASSERT_EQ(got.empty(), want.empty()) << "[" << a << "," << b << ")";
    if (!want.empty()) {
      ASSERT_EXACT_EQ(got.min, want.min) << "[" << a << "," << b << ")";
      ASSERT_EXACT_EQ(got.max, want.max) << "[" << a << "," << b << ")";
    }
  }
  const Polylines lines = s.decimate(100);
  double peak = 0;
  for (const auto& line : lines)
    for (const Vertex& v : line) peak = std::max(peak, v.y);
  EXPECT_EXACT_EQ(peak, 42.0);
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
      ASSERT_FALSE(line.empty());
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
        ASSERT_EXACT_EQ(shown[k].min, want.min) << "column " << k;
        ASSERT_EXACT_EQ(shown[k].max, want.max) << "column " << k;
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
  EXPECT_EXACT_EQ(lines[1][0].y, 1.0);
  EXPECT_EXACT_EQ(lines[1][1].y, 9.0);
  EXPECT_GE(lines[2].front().x, 51000);
  EXPECT_LE(lines[2].front().x, 51999);
}

}  // namespace
}  // namespace teechart
