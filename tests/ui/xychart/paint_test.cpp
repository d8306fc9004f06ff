// Painting, checked on the pixels of the picture: bevels, the plot
// rectangle, ticks, grid lines, series, clipping and the paint event.
// Text pixels are never checked: they differ between fonts.
#include <gtest/gtest.h>

#include "xy_test_support.h"
#include "xychart/xy_chart.h"
#include "tests/support/case_print.h"

namespace {

using xytest::At;
using xytest::MakeChart;
using xytest::Picture;
using xytest::Rgb;

class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    highlight = Rgb(vcl::clBtnHighlight);
    shadow = Rgb(vcl::clBtnShadow);
    face = Rgb(vcl::clBtnFace);
    window = Rgb(vcl::clWindow);
    black = 0;
    // The checks below tell these colours apart.
    ASSERT_NE(highlight, shadow);
    ASSERT_NE(face, shadow);
    ASSERT_NE(face, black);
  }
  QRgb highlight, shadow, face, window, black;
};

TEST_F(PaintTest, DefaultControlBevelsAndPlotRectangle) {
  TXYChart chart;  // 200 x 150, margins 75, 25, 45, 45
  chart.Rescale();
  ASSERT_EQ(chart.PlotRect(), (vcl::TRect{75, 45, 175, 105}));
  const QImage img = Picture(chart);
  ASSERT_EQ(img.size(), QSize(200, 150));

  // Outer bevel, raised: lit left and top, shadow right and bottom.
  EXPECT_EQ(At(img, 0, 0), highlight);
  EXPECT_EQ(At(img, 0, 75), highlight);
  EXPECT_EQ(At(img, 100, 0), highlight);
  EXPECT_EQ(At(img, 0, 149), highlight);
  EXPECT_EQ(At(img, 199, 0), shadow);
  EXPECT_EQ(At(img, 199, 75), shadow);
  EXPECT_EQ(At(img, 100, 149), shadow);
  EXPECT_EQ(At(img, 199, 149), shadow);

  // Inner bevel, lowered, one pixel outside the plot.
  EXPECT_EQ(At(img, 74, 75), shadow);
  EXPECT_EQ(At(img, 120, 44), shadow);
  EXPECT_EQ(At(img, 74, 44), shadow);
  EXPECT_EQ(At(img, 175, 75), highlight);
  EXPECT_EQ(At(img, 120, 105), highlight);
  EXPECT_EQ(At(img, 175, 105), highlight);

  // The plot area in BoxColor, to its last column and row.
  EXPECT_EQ(At(img, 75, 45), face);
  EXPECT_EQ(At(img, 120, 75), face);
  EXPECT_EQ(At(img, 174, 104), face);

  // Outside the plot: Color.
  EXPECT_EQ(At(img, 3, 3), window);
  EXPECT_EQ(At(img, 190, 140), window);
}

TEST_F(PaintTest, BorderAndInnerBorder) {
  TXYChart chart;
  chart.SetBorderStyle(bsSingle);
  chart.SetInnerBorderStyle(bsSingle);
  chart.SetBevelOuter(bvLowered);
  const QImage img = Picture(chart);
  EXPECT_EQ(At(img, 0, 0), black);
  EXPECT_EQ(At(img, 199, 149), black);
  EXPECT_EQ(At(img, 1, 1), shadow);       // lowered outer bevel inside the border
  EXPECT_EQ(At(img, 198, 148), highlight);
  const vcl::TRect& r = chart.PlotRect();  // (76, 46, 174, 104)
  EXPECT_EQ(At(img, r.Left, r.Top + 10), black);
  EXPECT_EQ(At(img, r.Right - 1, r.Top + 10), black);
  EXPECT_EQ(At(img, r.Left + 10, r.Bottom - 1), black);
  EXPECT_EQ(At(img, r.Left + 1, r.Top + 10), face);

  chart.SetBevelOuter(bvNone);  // the ring drawn in Color
  const QImage none = Picture(chart);
  EXPECT_EQ(At(none, 1, 1), window);
}

TEST_F(PaintTest, TicksStandAtEveryGapUpToTheRangeEnds) {
  TXYChart chart;
  chart.SetAutoRange(arNone);
  chart.SetAutoGap(agNone);
  chart.SetMaxX(99);  // ScaleX 1: a gap of 10 is 10 pixels
  chart.SetMaxY(59);
  ASSERT_DOUBLE_EQ(chart.TickPixelsX(), 10);
  ASSERT_DOUBLE_EQ(chart.TickPixelsY(), 10);
  const QImage img = Picture(chart);

  // Y ticks: columns Left - 5 .. Left - 2, rows 104, 94, ... 44.
  for (int y = 40; y <= 105; ++y) {
    const bool tick = y <= 104 && (104 - y) % 10 == 0;
    EXPECT_EQ(At(img, 72, y) == black, tick) << "row " << y;
  }
  EXPECT_EQ(At(img, 70, 104), black);
  EXPECT_EQ(At(img, 73, 104), black);
  EXPECT_NE(At(img, 74, 104), black);  // the tick stops short of the bevel

  // X ticks: rows Bottom + 1 .. Bottom + 4, columns 75, 85, ... 175.
  for (int x = 70; x <= 180; ++x) {
    const bool tick = x >= 75 && (x - 75) % 10 == 0;
    EXPECT_EQ(At(img, x, 107) == black, tick) << "column " << x;
  }
  EXPECT_EQ(At(img, 75, 106), black);
  EXPECT_EQ(At(img, 75, 109), black);
  EXPECT_NE(At(img, 75, 110), black);
}

struct GridCase {
  const char* name;
  int width, height;
  int margins[4];
  double max_x, max_y;             // ranges from 0, fixed
  std::vector<int> columns, rows;  // where the grid lines stand
};
void PrintTo(const GridCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("width", c.width)("height", c.height)("margins", c.margins)("max_x", c.max_x)(
      "max_y", c.max_y)("columns", c.columns)("rows", c.rows);
}


class GridLines : public PaintTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(GridLines, StartOneGapFromTheMinimumAndSkipTheFarEdge) {
  const GridCase& c = GetParam();
  auto chart = MakeChart(c.width, c.height, c.margins[0], c.margins[1], c.margins[2], c.margins[3]);
  chart->SetAutoRange(arNone);
  chart->SetAutoGap(agNone);
  chart->SetMaxX(c.max_x);
  chart->SetMaxY(c.max_y);
  chart->SetGridColor(vcl::clRed);
  chart->SetGrid(gtBoth);
  const QImage img = Picture(*chart);
  const vcl::TRect& r = chart->PlotRect();
  const QRgb red = Rgb(vcl::clRed);
  // Along a row between horizontal lines: only the vertical lines.
  const int probe_y = c.rows.empty() ? r.Top + 1 : c.rows.front() + 1;
  std::vector<int> columns;
  for (int x = r.Left; x < r.Right; ++x)
    if (At(img, x, probe_y) == red) columns.push_back(x);
  EXPECT_EQ(columns, c.columns);
  std::vector<int> rows;
  const int probe_x = r.Left + 1;
  for (int y = r.Top; y < r.Bottom; ++y)
    if (At(img, probe_x, y) == red) rows.push_back(y);
  EXPECT_EQ(rows, c.rows);
  // A vertical line covers the plot's height, no more.
  ASSERT_FALSE(c.columns.empty());
  EXPECT_EQ(At(img, c.columns[0], r.Top), red);
  EXPECT_EQ(At(img, c.columns[0], r.Bottom - 1), red);
  if (r.Bottom < img.height()) {
    EXPECT_NE(At(img, c.columns[0], r.Bottom), red);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridLines,
    ::testing::Values(
        // ScaleX = ScaleY = 1, gap 10: columns 85 .. 165, rows 94 .. 54.
        GridCase{"scale_1", 200, 150, {75, 25, 45, 45}, 99, 59,
                 {85, 95, 105, 115, 125, 135, 145, 155, 165}, {54, 64, 74, 84, 94}},
        // ScaleX 4 (PlotWidth 400 over 100), gap 10: lines 40 pixels apart.
        GridCase{"scale_4", 401, 100, {0, 0, 0, 0}, 100, 99,
                 {40, 80, 120, 160, 200, 240, 280, 320, 360}, {9, 19, 29, 39, 49, 59, 69, 79, 89}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaintTest, DashedGridLeavesGaps) {
  TXYChart chart;
  chart.SetAutoGap(agNone);
  chart.SetAutoRange(arNone);
  chart.SetMaxX(99);
  chart.SetGridColor(vcl::clRed);
  chart.SetGridStyle(vcl::psDash);
  chart.SetGrid(gtVertical);
  const QImage img = Picture(chart);
  int on = 0;
  for (int y = 45; y < 105; ++y) on += At(img, 85, y) == Rgb(vcl::clRed);
  EXPECT_GT(on, 10);
  EXPECT_LT(on, 60);
}

// A 400 x 200 chart with no margins whose scales are 1: world (x, y) is
// pixel (x, 199 - y), and the whole control is plot.
std::unique_ptr<TXYChart> UnitChart() {
  auto chart = MakeChart(400, 200, 0, 0, 0, 0);
  chart->SetAutoRange(arNone);
  chart->SetMaxX(399);
  chart->SetMaxY(199);
  return chart;
}

int CountColour(const QImage& img, QRgb c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += At(img, x, y) == c;
  return n;
}

TEST_F(PaintTest, TwoPointsDrawOneSegmentAndOnePointNothing) {
  auto chart = UnitChart();
  ASSERT_DOUBLE_EQ(chart->ScaleX(), 1);
  chart->AddPoint(0, XYPoint(10, 20));
  QImage img = Picture(*chart);
  EXPECT_EQ(CountColour(img, black), 0);

  chart->AddPoint(0, XYPoint(60, 70));
  chart->Rescale();
  img = Picture(*chart);
  EXPECT_EQ(CountColour(img, black), 50);
  EXPECT_EQ(At(img, 10, 179), black);  // first pixel in
  EXPECT_EQ(At(img, 59, 130), black);
  EXPECT_NE(At(img, 60, 129), black);  // last pixel out
}

TEST_F(PaintTest, FarPointsAreClampedAndTheSegmentIsClipped) {
  auto chart = UnitChart();
  chart->AddPoint(0, XYPoint(10, 20));
  chart->AddPoint(0, XYPoint(1e7, 20));
  chart->Rescale();
  const QImage img = Picture(*chart);
  for (int x = 10; x < 400; ++x) ASSERT_EQ(At(img, x, 179), black) << x;
  EXPECT_EQ(CountColour(img, black), 390);
}

TEST_F(PaintTest, SeriesDrawnOnABlackBoxAreWhite) {
  auto chart = UnitChart();
  chart->SetBoxColor(vcl::clBlack);
  chart->AddPoint(0, XYPoint(10, 20));
  chart->AddPoint(0, XYPoint(110, 20));
  chart->Rescale();
  const QImage img = Picture(*chart);
  EXPECT_EQ(At(img, 50, 179), 0xFFFFFFu);
  EXPECT_EQ(At(img, 50, 100), black);
}

TEST_F(PaintTest, OnPaintRunsOncePerPaintOnTopOfThePicture) {
  auto chart = UnitChart();
  chart->show();
  int calls = 0;
  chart->OnPaint = [&](TXYChart& c) {
    ++calls;
    c.Canvas().Brush().SetColor(vcl::clRed);
    c.Canvas().FillRect({5, 5, 8, 8});
  };
  chart->Rescale();
  EXPECT_EQ(calls, 1);
  chart->SetMaxX(200);  // within the fold time: painted with the next picture
  Picture(*chart);
  EXPECT_EQ(calls, 2);
  const QImage img = Picture(*chart);  // shows the picture, paints nothing new
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(At(img, 6, 6), Rgb(vcl::clRed));
  EXPECT_EQ(At(img, 9, 9), face);
}

TEST_F(PaintTest, CaptionRectanglesFollowTheLayout) {
  auto chart = MakeChart(400, 300);
  chart->SetCaption("Position GPS");
  chart->SetBottomCaption("");
  Picture(*chart);
  const int s = chart->Font().Size();
  const int h = -chart->Font().Height();
  const vcl::TRect& r = chart->PlotRect();
  // An empty X title still gives a clickable rectangle 3 pixels wide.
  const vcl::TRect& b = chart->BottomCaptionRect();
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Left, chart->PlotWidth() / 2 + 75);
  EXPECT_EQ(b.Top, 2 * s + r.Bottom + 11);
  EXPECT_EQ(b.Height(), h);
  // The header, centred in the top margin.
  const vcl::TRect& hr = chart->HeaderRect();
  EXPECT_EQ(hr.Top, (45 - h) / 2);
  EXPECT_EQ(hr.Height(), h);
  EXPECT_GT(hr.Width(), 3);
  EXPECT_EQ(hr.Left, (chart->PlotWidth() - hr.Width()) / 2 + 75);
  // The Y title.
  const vcl::TRect& l = chart->LeftCaptionRect();
  EXPECT_EQ(l.Left, s + 4);
  EXPECT_EQ(l.Width(), h);

  // A top margin lower than the header clamps the rectangle's bottom.
  chart->SetTopMargin(6);
  Picture(*chart);
  EXPECT_EQ(chart->HeaderRect().Bottom, 5);
}

TEST_F(PaintTest, TheYTitleIsDrawnOnlyWhenItFitsLeftOfThePlot) {
  auto chart = MakeChart(400, 300);
  auto with_and_without_title = [&] {
    chart->SetLeftCaption("Latitude");
    const QImage with = Picture(*chart);
    chart->SetLeftCaption("");
    const QImage without = Picture(*chart);
    return with != without;
  };
  EXPECT_TRUE(with_and_without_title());
  // s + 4 + h = 23 is not below a margin of 23: not drawn, still a hit area.
  chart->SetLeftMargin(23);
  EXPECT_FALSE(with_and_without_title());
  chart->SetLeftCaption("Latitude");
  Picture(*chart);
  EXPECT_EQ(chart->LeftCaptionRect().Left, 12);
  EXPECT_GT(chart->LeftCaptionRect().Height(), 3);
  chart->SetLeftMargin(24);
  EXPECT_TRUE(with_and_without_title());
}


TEST_F(PaintTest, ABurstOfRescalesIsFoldedAndItsLastStateShown) {
  auto chart = UnitChart();
  chart->show();
  chart->Rescale();
  const long before = chart->PaintCount();
  for (int i = 1; i <= 200; ++i) chart->SetMaxX(100 + i);  // each write asks for a repaint at once
  EXPECT_LT(chart->PaintCount() - before, 20);
  Picture(*chart);
  EXPECT_DOUBLE_EQ(chart->CurMaxX(), 300);
  const long shown = chart->PaintCount();
  Picture(*chart);
  EXPECT_EQ(chart->PaintCount(), shown);  // nothing pending after the last state
}

}  // namespace
