// Point series and axis scaling: extents, series management, the plot
// rectangle, ranges, scales, fixed ratio, decimals, tick spacing, the
// world <-> pixel transforms and the snapping rules.
#include <gtest/gtest.h>

#include <cmath>

#include "xy_test_support.h"
#include "xychart/xy_chart.h"
#include "xychart/xy_serie.h"
#include "tests/support/case_print.h"
#include "tests/support/exact_eq.h"

namespace {

using xytest::MakeChart;

// Follows a value from a series through the axis scales to a pixel and back. Adding a point
// updates only the extents of its series; Rescale turns extents or stored ranges into the current
// ranges and scales, which the transforms, ticks and snapping then use. Tests that add points
// therefore call Rescale before reading the chart, while a range setter such as SetMaxX takes
// effect at once. MakeChart returns a chart that is already scaled, whereas a bare TXYChart has a
// plot width of 0 until its first rescale.
TEST(Serie, ExtentsFollowEveryAddition) {
  TXYSerie s;
  EXPECT_EQ(s.AddXY(XYPoint(2, 5)), 0);
  EXPECT_EXACT_EQ(s.MinX, 2);
  EXPECT_EXACT_EQ(s.MaxX, 2);
  EXPECT_EQ(s.AddXY(XYPoint(-1, 7)), 1);
  EXPECT_EXACT_EQ(s.MinX, -1);
  EXPECT_EXACT_EQ(s.MaxX, 2);
  EXPECT_EXACT_EQ(s.MinY, 5);
  EXPECT_EXACT_EQ(s.MaxY, 7);
  EXPECT_EQ(s.Count(), 2);
  EXPECT_EXACT_EQ(s.Items(1).X, -1);
  // Valid indexes run from 0 to Count - 1; both the index just past the end and a negative one
  // throw.
  EXPECT_THROW(s.Items(2), EListError);
  EXPECT_THROW(s.Items(-1), EListError);
}

// The first point must replace the initial zeros, not be compared with them: otherwise MaxX would
// stay 0 here and never reach -3.
TEST(Serie, AFirstPointSetsTheExtentsEvenWhenAllValuesAreNegative) {
  TXYSerie s;
  s.AddXY(XYPoint(-5, -6));
  s.AddXY(XYPoint(-3, -9));
  EXPECT_EXACT_EQ(s.MaxX, -3);
  EXPECT_EXACT_EQ(s.MinY, -9);
  EXPECT_EXACT_EQ(s.MaxY, -6);
}

// Writing to series 3 of an empty chart creates 0 to 3. The fillers have no points but hold
// extents of 0, and these do count in automatic ranging.
TEST(ChartSeries, AddPointCreatesTheMissingSeries) {
  TXYChart chart;
  chart.AddPoint(3, XYPoint(4, 5));
  ASSERT_EQ(chart.SerieCount(), 4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(chart.Series(i).Count(), 0);
    EXPECT_EXACT_EQ(chart.Series(i).MaxX, 0);
    EXPECT_EXACT_EQ(chart.Series(i).MinY, 0);
  }
  EXPECT_EQ(chart.Series(3).Count(), 1);
  EXPECT_EXACT_EQ(chart.Series(3).Items(0).Y, 5);

  EXPECT_THROW(chart.AddPoint(-1, XYPoint(1, 1)), EListError);
  // The failed call must not have created a series on its way to the exception.
  EXPECT_EQ(chart.SerieCount(), 4);
}

// The chart is shown so that an unwanted repaint would be counted. This lets a caller add many
// points cheaply and pay for one Rescale at the end.
TEST(ChartSeries, AddingPointsNeitherRescalesNorRepaints) {
  auto chart = MakeChart(400, 200, 0, 0, 0, 0);
  chart->show();
  const long paints = chart->PaintCount();
  const double cur_max = chart->CurMaxX();
  chart->AddPoint(0, XYPoint(500, 500));
  chart->AddPoint(0, XYPoint(600, 700));
  EXPECT_EQ(chart->PaintCount(), paints);
  EXPECT_EXACT_EQ(chart->CurMaxX(), cur_max);
  chart->Rescale();
  EXPECT_EXACT_EQ(chart->CurMaxX(), 600);
  EXPECT_EXACT_EQ(chart->CurMinY(), 500);
  EXPECT_EQ(chart->PaintCount(), paints + 1);
}

// Each series carries its old index times 10 as Y, so the values show which one moved: after
// series 0 is deleted, index 0 answers 10. Indexes held by a caller are therefore stale after a
// deletion.
TEST(ChartSeries, DeleteSerieShiftsTheLaterOnesDown) {
  TXYChart chart;
  for (int i = 0; i < 3; ++i) chart.AddPoint(i, XYPoint(i, i * 10));
  chart.DeleteSerie(0);
  ASSERT_EQ(chart.SerieCount(), 2);
  EXPECT_EXACT_EQ(chart.Series(0).Items(0).Y, 10);
  EXPECT_EXACT_EQ(chart.Series(1).Items(0).Y, 20);
  // Index 2 equals the new count. Deleting past the end is silently ignored, unlike AddPoint with
  // a negative index, which throws.
  chart.DeleteSerie(2);  // beyond the last: nothing
  EXPECT_EQ(chart.SerieCount(), 2);
  chart.ClearSeries();
  EXPECT_EQ(chart.SerieCount(), 0);
}

// The pen colour is picked when the series is created, from the box colour of that moment, so the
// order of SetBoxColor and AddSerie matters.
TEST(ChartSeries, ASerieCreatedOnABlackBoxDrawsWhite) {
  TXYChart chart;
  chart.SetBoxColor(vcl::clBlack);
  chart.AddSerie();
  chart.SetBoxColor(vcl::clBtnFace);  // does not touch the existing series
  chart.AddSerie();
  EXPECT_EQ(chart.Series(0).Pen.Color(), vcl::clWhite);
  EXPECT_EQ(chart.Series(1).Pen.Color(), vcl::clBlack);
}

// ----------------------------------------------------------------- Rescale

struct ScaleCase {
  const char* name;
  int width, height;
  int margins[4];  // left, right, top, bottom
  TBorderStyle border;
  // The wanted ScaleX / ScaleY. Zero switches the rule off, and so does a value as tiny as 1e-10.
  double ratio;
  double min_x, max_x, min_y, max_y;  // fixed ranges (AutoRange arNone)
  vcl::TRect plot;
  // One less than the plot rectangle's size, since it counts steps between pixels: 400 columns
  // give 399. It does not drop below 1, as the row with margins wider than the control shows.
  int plot_width, plot_height;
  double scale_x, scale_y;
  // Differs from the requested maximum when a ratio is set, because the axis whose scale is
  // reduced then covers a longer range.
  double cur_max_x, cur_max_y;
  // Follows the size of the scale, not its sign: 3.99 and -3.99 both need 1 decimal, 3990 needs 4,
  // and scales under 2 need none.
  int decimals_x, decimals_y;
};
void PrintTo(const ScaleCase& c, std::ostream* os) {
  const std::vector<int> plot{c.plot.Left, c.plot.Top, c.plot.Right, c.plot.Bottom};
  vorn::testing::CasePrint(os, c.name)("width", c.width)("height", c.height)("margins", c.margins)("border", c.border)(
      "ratio", c.ratio)("min_x", c.min_x)("max_x", c.max_x)("min_y", c.min_y)("max_y", c.max_y)("plot", plot)(
      "plot_width", c.plot_width)("plot_height", c.plot_height)("scale_x", c.scale_x)("scale_y", c.scale_y)(
      "cur_max_x", c.cur_max_x)("cur_max_y", c.cur_max_y)("decimals_x", c.decimals_x)("decimals_y", c.decimals_y);
}


class Scaling : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(Scaling, GeometryRangesScalesAndDecimals) {
  const ScaleCase& c = GetParam();
  auto chart = MakeChart(c.width, c.height, c.margins[0], c.margins[1], c.margins[2], c.margins[3]);
  chart->SetBorderStyle(c.border);
  chart->SetAutoRange(arNone);
  // Minimum and maximum are written one at a time, so backwards_range passes through 100 .. 100
  // before SetMaxX(0). That empty range must do no harm.
  chart->SetMinX(c.min_x);
  chart->SetMaxX(c.max_x);
  chart->SetMinY(c.min_y);
  chart->SetMaxY(c.max_y);
  chart->SetXYRatio(c.ratio);
  EXPECT_EQ(chart->PlotRect(), c.plot);
  EXPECT_EQ(chart->PlotWidth(), c.plot_width);
  EXPECT_EQ(chart->PlotHeight(), c.plot_height);
  EXPECT_NEAR(chart->ScaleX(), c.scale_x, 1e-9);
  EXPECT_NEAR(chart->ScaleY(), c.scale_y, 1e-9);
  EXPECT_NEAR(chart->CurMaxX(), c.cur_max_x, 1e-9);
  EXPECT_NEAR(chart->CurMaxY(), c.cur_max_y, 1e-9);
  EXPECT_EQ(chart->DecimalsX(), c.decimals_x);
  EXPECT_EQ(chart->DecimalsY(), c.decimals_y);
}

// A ratio only ever lowers a scale, so the requested range still fits. With ratio 1, ScaleX drops
// from 3.99 to ScaleY's 1.99 and the X axis grows to 399 / 1.99, about 200.5; in the tall chart Y
// gives way instead. A single border moves each plot edge inwards by one pixel, so 75 .. 175
// becomes 76 .. 174 and the width 97. Margins of 80 and 40 in a control 100 wide leave a plot of
// one column.
INSTANTIATE_TEST_SUITE_P(
    Cases, Scaling,
    ::testing::Values(
        ScaleCase{"worked_400x200", 400, 200, {0, 0, 0, 0}, bsNone, 0, 0, 100, 0, 100,
                  {0, 0, 400, 200}, 399, 199, 3.99, 1.99, 100, 100, 1, 0},
        ScaleCase{"ratio_1_stretches_x", 400, 200, {0, 0, 0, 0}, bsNone, 1, 0, 100, 0, 100,
                  {0, 0, 400, 200}, 399, 199, 1.99, 1.99, 399 / 1.99, 100, 0, 0},
        ScaleCase{"ratio_2", 400, 200, {0, 0, 0, 0}, bsNone, 2, 0, 100, 0, 100,
                  {0, 0, 400, 200}, 399, 199, 3.98, 1.99, 399 / 3.98, 100, 1, 0},
        ScaleCase{"ratio_tiny_is_off", 400, 200, {0, 0, 0, 0}, bsNone, 1e-10, 0, 100, 0, 100,
                  {0, 0, 400, 200}, 399, 199, 3.99, 1.99, 100, 100, 1, 0},
        ScaleCase{"ratio_keeps_the_smaller_scale_axis", 200, 400, {0, 0, 0, 0}, bsNone, 1, 0, 100, 0, 100,
                  {0, 0, 200, 400}, 199, 399, 1.99, 1.99, 100, 399 / 1.99, 0, 0},
        ScaleCase{"default_margins", 200, 150, {75, 25, 45, 45}, bsNone, 0, 0, 100, 0, 100,
                  {75, 45, 175, 105}, 99, 59, 0.99, 0.59, 100, 100, 0, 0},
        ScaleCase{"single_border", 200, 150, {75, 25, 45, 45}, bsSingle, 0, 0, 100, 0, 100,
                  {76, 46, 174, 104}, 97, 57, 0.97, 0.57, 100, 100, 0, 0},
        ScaleCase{"margins_wider_than_control", 100, 150, {80, 40, 45, 45}, bsNone, 0, 0, 100, 0, 100,
                  {80, 45, 81, 105}, 1, 59, 0.01, 0.59, 100, 100, 0, 0},
        ScaleCase{"backwards_range", 400, 200, {0, 0, 0, 0}, bsNone, 0, 100, 0, 0, 100,
                  {0, 0, 400, 200}, 399, 199, -3.99, 1.99, 0, 100, 1, 0},
        ScaleCase{"fine_range_more_decimals", 400, 200, {0, 0, 0, 0}, bsNone, 0, 0, 0.1, 0, 100,
                  {0, 0, 400, 200}, 399, 199, 3990, 1.99, 0.1, 100, 4, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Scaling, AnEmptyRangeKeepsThePreviousScale) {
  auto chart = MakeChart(400, 200, 0, 0, 0, 0);
  chart->SetAutoRange(arNone);
  ASSERT_NEAR(chart->ScaleX(), 3.99, 1e-12);
  chart->SetMaxX(0);  // range 0 .. 0
  EXPECT_NEAR(chart->ScaleX(), 3.99, 1e-12);
  // The current range does follow the write, so range and scale disagree until a usable range is
  // set. The Y axis is not affected.
  EXPECT_EXACT_EQ(chart->CurMaxX(), 0);
  EXPECT_NEAR(chart->ScaleY(), 1.99, 1e-12);
}

// One point makes both data ranges empty, so the scales stay as they were. The point equals the
// current minimum, its offset is 0, and it lands on column 20 and row 180 - 1 whatever the scale
// is.
TEST(Scaling, OnePointWithAutoRangeSitsOnTheBottomLeftPixel) {
  auto chart = MakeChart(400, 200, 20, 10, 10, 20);
  const double sx = chart->ScaleX(), sy = chart->ScaleY();
  chart->AddPoint(0, XYPoint(2.35, 48.85));
  chart->Rescale();
  EXPECT_EXACT_EQ(chart->ScaleX(), sx);
  EXPECT_EXACT_EQ(chart->ScaleY(), sy);
  EXPECT_EXACT_EQ(chart->CurMinX(), 2.35);
  EXPECT_EXACT_EQ(chart->CurMaxX(), 2.35);
  const vcl::TPoint p = chart->XYToPixel(XYPoint(2.35, 48.85));
  EXPECT_EQ(p.x, chart->PlotRect().Left);
  EXPECT_EQ(p.y, chart->PlotRect().Bottom - 1);
}

TEST(Scaling, AutoRangeTakesTheDataExtentsOfAllSeries) {
  auto chart = MakeChart(400, 200, 0, 0, 0, 0);
  // Without series: the stored ranges.
  chart->SetMaxY(90);
  // Automatic ranging is on by default but has no series to read, so it falls back to the stored
  // ranges.
  EXPECT_EXACT_EQ(chart->CurMaxY(), 90);
  EXPECT_EXACT_EQ(chart->CurMinX(), 0);

  chart->AddPoint(0, XYPoint(-5, 1));
  chart->AddPoint(0, XYPoint(-3, 4));
  chart->Rescale();
  EXPECT_EXACT_EQ(chart->CurMaxX(), -3);  // negative X only: the largest of them
  EXPECT_EXACT_EQ(chart->CurMinX(), -5);

  chart->AddPoint(2, XYPoint(-4, 2));  // series 1 stays empty and counts with 0
  chart->Rescale();
  // The points alone would give a largest X of -3 and a smallest Y of 1. The zero extents of the
  // empty series 1 pull both to 0.
  EXPECT_EXACT_EQ(chart->CurMaxX(), 0);
  EXPECT_EXACT_EQ(chart->CurMinY(), 0);

  chart->SetAutoRange(arX);  // Y from the stored range again
  EXPECT_EXACT_EQ(chart->CurMaxY(), 90);
  EXPECT_EXACT_EQ(chart->CurMaxX(), 0);
}

TEST(Ticks, FixedGapsAreTheGapInPixelsAndNeverBelowTwo) {
  auto chart = MakeChart(400, 200, 0, 0, 0, 0);
  chart->SetAutoRange(arNone);
  chart->SetAutoGap(agNone);
  EXPECT_NEAR(chart->TickPixelsX(), 39.9, 1e-9);  // GapX 10 x ScaleX 3.99
  EXPECT_NEAR(chart->TickPixelsY(), 19.9, 1e-9);
  chart->SetMaxY(1990);  // ScaleY 0.1: a gap of 1 pixel
  EXPECT_NEAR(chart->ScaleY(), 0.1, 1e-12);
  // 10 x 0.1 would be 1 pixel, so the lower limit of 2 applies.
  EXPECT_EXACT_EQ(chart->TickPixelsY(), 2.0);
}

TEST(Ticks, AutomaticGapsCutThePlotIntoEqualIntervals) {
  auto chart = MakeChart(400, 200, 0, 0, 0, 0);
  // Y: PlotHeight 199 div (2 x 8 points) = 12 intervals.
  EXPECT_NEAR(chart->TickPixelsY(), 199.0 / 12, 1e-9);
  // X: a whole number of intervals, each wider than the end labels plus 8.
  const double n = chart->PlotWidth() / chart->TickPixelsX();
  EXPECT_NEAR(n, std::round(n), 1e-9);
  EXPECT_GE(n, 1);
  // Measured instead of hard coded, as the width depends on the font. The text is the longer end
  // label, with the one decimal that a scale of 3.99 calls for.
  const int label = vcl::TextWidthIn(chart->Font(), "100.0");
  EXPECT_GE(chart->TickPixelsX(), label + 8);
  // One interval more would be too narrow, which shows that the largest count that fits was
  // chosen. The extra half pixel is tolerance.
  EXPECT_LT(chart->PlotWidth() / (n + 1), label + 8.5);

  // A plot too low for one interval takes its whole height.
  chart->resize(400, 12);
  // Called by hand because Qt holds back the resize event of a widget that is not visible.
  chart->Rescale();
  EXPECT_EQ(chart->PlotHeight(), 11);
  // 11 div 16 is 0 intervals, which is raised to 1 so that the height is not divided by zero.
  EXPECT_EXACT_EQ(chart->TickPixelsY(), 11);
}

// ---------------------------------------------------- transforms, snapping

TEST(Transform, PixelCoordClampsThenRoundsHalvesToEven) {
  struct Case {
    double v;
    int expected;
  } cases[] = {{0.4, 0}, {2.5, 2}, {3.5, 4}, {-2.5, -2}, {32767.4, 32767}, {40000, 32767},
               {-40000, -32767}, {1e300, 32767}, {-32767.6, -32767}};
  // Clamping comes first because a value like 1e300 does not fit an int. The limits are symmetric,
  // so -32767.6 gives -32767, not -32768. Halves go to the even neighbour: 2.5 to 2, but 3.5 to 4.
  for (const Case& c : cases) EXPECT_EQ(TXYChart::PixelCoord(c.v), c.expected) << c.v;
}

TEST(Transform, MinimumSitsOnTheLeftColumnAndBottomRow) {
  auto chart = MakeChart(400, 200, 30, 10, 20, 40);
  chart->SetAutoRange(arNone);
  const vcl::TRect& r = chart->PlotRect();
  EXPECT_EQ(chart->XYToPixel(XYPoint(0, 0)), (vcl::TPoint{r.Left, r.Bottom - 1}));
  // The maximum falls on the last pixel inside the plot: column 30 + 359 = 389 and row 159 - 139 =
  // 20.
  EXPECT_EQ(chart->XYToPixel(XYPoint(100, 100)), (vcl::TPoint{r.Left + chart->PlotWidth(), r.Top}));
  // Far away: clamped.
  EXPECT_EQ(chart->XYToPixel(XYPoint(1e9, -1e9)), (vcl::TPoint{32767, 32767}));
  // PixelToXY does not clamp: the margins give values outside the ranges.
  EXPECT_LT(chart->PixelToXY({0, 0}).X, 0);
  // Row 0 is 159 pixels above the bottom row, worth 159 / 1.39, about 114, so it lies beyond the
  // maximum of 100.
  EXPECT_GT(chart->PixelToXY({0, 0}).Y, 100);
}

struct RoundTripCase {
  const char* name;
  double min_x, max_x, min_y, max_y, ratio;
};
void PrintTo(const RoundTripCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("min_x", c.min_x)("max_x", c.max_x)("min_y", c.min_y)("max_y", c.max_y)(
      "ratio", c.ratio);
}


class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, PixelToXYOfXYToPixelIsWithinOnePixelsWorth) {
  const RoundTripCase& c = GetParam();
  auto chart = MakeChart(613, 377, 80, 25, 45, 45);
  chart->SetAutoRange(arNone);
  chart->SetMinX(c.min_x);
  chart->SetMaxX(c.max_x);
  chart->SetMinY(c.min_y);
  chart->SetMaxY(c.max_y);
  chart->SetXYRatio(c.ratio);
  for (int i = 0; i <= 20; ++i) {
    for (int j = 0; j <= 20; ++j) {
      // Uses the current maximum, not the requested one, since a ratio can stretch an axis: in the
      // ratio row X runs to about 106.4. For a backwards range the steps simply walk downwards.
      const TXYPoint p{c.min_x + (chart->CurMaxX() - c.min_x) * i / 20.0,
                       c.min_y + (chart->CurMaxY() - c.min_y) * j / 20.0};
      const TXYPoint q = chart->PixelToXY(chart->XYToPixel(p));
      // Rounding to a pixel costs at most half a pixel, so one pixel's worth leaves room for
      // floating point error. The absolute value is needed because a backwards range has a
      // negative scale.
      EXPECT_LE(std::fabs(q.X - p.X), 1.0 / std::fabs(chart->ScaleX())) << p.X;
      EXPECT_LE(std::fabs(q.Y - p.Y), 1.0 / std::fabs(chart->ScaleY())) << p.Y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, RoundTrip,
                         ::testing::Values(RoundTripCase{"degrees", 2.3, 2.4, 48.8, 48.9, 0},
                                           RoundTripCase{"unit", 0, 100, 0, 90, 0},
                                           RoundTripCase{"negative", -180, -170, -40, -30, 0},
                                           RoundTripCase{"backwards", 100, 0, 0, 90, 0},
                                           RoundTripCase{"ratio", 0, 100, 0, 90, 1.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Snap, GridSnappingOnlyOnAxesWithAFixedGap) {
  auto chart = MakeChart(400, 200, 0, 0, 0, 0);
  chart->SetAutoRange(arNone);
  // Automatic gaps: nothing moves.
  EXPECT_EQ(chart->SnapToGrid({85, 150}), (vcl::TPoint{85, 150}));
  EXPECT_EXACT_EQ(chart->SnapToGap(XYPoint(23.4, 17)).X, 23.4);

  chart->SetAutoGap(agNone);  // ticks 39.9 -> 40 and 19.9 -> 20 pixels
  // The remainder is measured from the plot's left and bottom edges and taken off towards them: 85
  // - 5 = 80, and 150, being 50 above the bottom, moves down by 10 to 160.
  EXPECT_EQ(chart->SnapToGrid({85, 150}), (vcl::TPoint{80, 160}));
  EXPECT_EQ(chart->SnapToGrid({40, 200}), (vcl::TPoint{40, 200}));
  // Left of the plot the remainder is negative and moves x right.
  EXPECT_EQ(chart->SnapToGrid({-5, 150}).x, 0);

  // Works in world units and rounds to the nearest gap, unlike SnapToGrid: 2.34 gaps become 2 and
  // 1.7 gaps also become 2.
  const TXYPoint g = chart->SnapToGap(XYPoint(23.4, 17));
  EXPECT_DOUBLE_EQ(g.X, 20);
  EXPECT_DOUBLE_EQ(g.Y, 20);
  EXPECT_DOUBLE_EQ(chart->SnapToGap(XYPoint(25, 35)).X, 20);  // a half goes to the even step
  EXPECT_DOUBLE_EQ(chart->SnapToGap(XYPoint(25, 35)).Y, 40);

  chart->SetAutoGap(agX);  // X free, Y snapped
  EXPECT_EQ(chart->SnapToGrid({85, 150}), (vcl::TPoint{85, 160}));
  EXPECT_DOUBLE_EQ(chart->SnapToGap(XYPoint(23.4, 17)).X, 23.4);
}

TEST(Properties, NewControlValuesAndWhatAWriteDoes) {
  TXYChart chart;
  EXPECT_EQ(chart.Caption(), "");
  EXPECT_EQ(chart.LeftCaption(), "Y Axis");
  EXPECT_EQ(chart.BottomCaption(), "X axis");
  EXPECT_EXACT_EQ(chart.MaxX(), 100);
  EXPECT_EXACT_EQ(chart.MaxY(), 100);
  EXPECT_EQ(chart.AutoRange(), arBoth);
  EXPECT_EQ(chart.AutoGap(), agBoth);
  EXPECT_EXACT_EQ(chart.GapX(), 10);
  EXPECT_EQ(chart.LeftMargin(), 75);
  EXPECT_EQ(chart.RightMargin(), 25);
  EXPECT_EQ(chart.TopMargin(), 45);
  EXPECT_EQ(chart.BottomMargin(), 45);
  EXPECT_EQ(chart.BevelOuter(), bvRaised);
  EXPECT_EQ(chart.BevelInner(), bvLowered);
  EXPECT_EQ(chart.BorderStyle(), bsNone);
  EXPECT_EQ(chart.Grid(), gtNone);
  EXPECT_EQ(chart.GridStyle(), vcl::psSolid);
  EXPECT_EQ(chart.GridColor(), vcl::clBtnShadow);
  EXPECT_EQ(chart.BoxColor(), vcl::clBtnFace);
  EXPECT_EQ(chart.Color(), vcl::clWindow);
  EXPECT_EQ(chart.Left(), 25);
  EXPECT_EQ(chart.Top(), 25);
  EXPECT_EQ(chart.Width(), 200);
  EXPECT_EQ(chart.Height(), 150);
  EXPECT_EXACT_EQ(chart.CurMaxX(), 100);
  // An initial value, not a computed one: the first rescale of this size would give 0.99.
  EXPECT_EXACT_EQ(chart.ScaleX(), 1);
  EXPECT_EQ(chart.ZoomPen().Style(), vcl::psDot);
  EXPECT_EQ(chart.ZoomPen().Mode(), vcl::pmXor);
  EXPECT_EQ(chart.ZoomPen().Color(), vcl::clBtnShadow);

  // A grid pen change reaches the zoom pen; a caption write does not rescale.
  chart.SetGridColor(vcl::clRed);
  EXPECT_EQ(chart.ZoomPen().Color(), vcl::clRed);
  chart.SetGridStyle(vcl::psDash);
  EXPECT_EQ(chart.GridPen().Style(), vcl::psDash);
  // Only the colour is passed on; the zoom pen stays dotted whatever the grid style is.
  EXPECT_EQ(chart.ZoomPen().Style(), vcl::psDot);
  chart.SetCaption("Position GPS");
  EXPECT_EQ(chart.PlotWidth(), 0);  // still no Rescale
  chart.SetBottomCaption("Longitude");
  // An axis title does rescale, unlike the header caption, and this first rescale gives 200 - 75 -
  // 25 - 1.
  EXPECT_EQ(chart.PlotWidth(), 99);

  EXPECT_STREQ(AutoRangeName(arY), "arY");
  EXPECT_STREQ(AutoGapName(agBoth), "agBoth");
}

}  // namespace
