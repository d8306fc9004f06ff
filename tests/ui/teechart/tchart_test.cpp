// Strip charts on the offscreen platform: what a chart shows, when it is
// brought up to date, and the settings the station gives its charts.
#include "platform/teechart/tchart.h"
#include "tests/support/exact_eq.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QWidget>

#include <cmath>
#include <memory>
#include <string>

namespace teechart {
namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!QApplication::instance()) {
      static int argc = 1;
      static char name[] = "test_teechart";
      static char* argv[] = {name, nullptr};
      app_ = new QApplication(argc, argv);
    }
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};
[[maybe_unused]] auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

bool is_red(QRgb p) { return qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90; }

QImage shot(TChart& c) {
  c.widget()->resize(800, 500);
  return c.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Columns of the image that hold a red pixel.
std::vector<bool> red_columns(const QImage& img) {
  std::vector<bool> cols(static_cast<std::size_t>(img.width()), false);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (is_red(img.pixel(x, y))) cols[static_cast<std::size_t>(x)] = true;
  return cols;
}

// Rows of the image that hold a red pixel.
std::vector<bool> red_rows(const QImage& img) {
  std::vector<bool> rows(static_cast<std::size_t>(img.height()), false);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (is_red(img.pixel(x, y))) rows[static_cast<std::size_t>(y)] = true;
  return rows;
}

struct StripChart {
  TChart chart{"Chart_mesure1"};
  TChartSeries& series;
  explicit StripChart(bool fast = true)
      : series(fast ? static_cast<TChartSeries&>(chart.AddFastLineSeries("Series1"))
                    : static_cast<TChartSeries&>(chart.AddLineSeries("Series1"))) {
    chart.ApplyStripChartLook();
  }
};

TEST(TChart, SeriesAppendAtXEqualToTheCountAndClear) {
  StripChart c(false);
  TChartSeries& s = c.series;
  EXPECT_EQ(s.Name(), "Series1");
  EXPECT_EQ(s.Kind(), TSeriesKind::Line);
  EXPECT_EQ(s.AddY(90.0, "1", clRed), 0u);
  EXPECT_EQ(s.AddY(91.6, "2", clRed), 1u);
  EXPECT_EQ(s.AddNull("3"), 2u);
  EXPECT_EQ(s.AddY(92.0, "4", clRed), 3u);
  ASSERT_EQ(s.Count(), 4u);
  EXPECT_EXACT_EQ(s.XValue(3), 3.0);
  EXPECT_EXACT_EQ(s.YValue(1), 91.6);
  EXPECT_TRUE(s.IsNull(2));
  EXPECT_EQ(s.Label(2), "3");
  EXPECT_EQ(s.PointColor(0), clRed);
  s.Clear();
  EXPECT_EQ(s.Count(), 0u);
  EXPECT_EQ(s.AddY(5.0, "\xe9", clRed), 0u);
  EXPECT_EQ(s.Label(0), "\xe9");
}

TEST(TChart, StripChartLook) {
  StripChart c;
  EXPECT_FALSE(c.chart.View3D());
  EXPECT_FALSE(c.chart.LegendVisible());
  EXPECT_EQ(c.chart.FloorColor(), clWhite);
  EXPECT_EQ(c.chart.BackWallColor(), 8454143);
  EXPECT_EQ(c.chart.FooterFont().name, "Arial");
  EXPECT_EQ(c.chart.FooterFont().color, clRed);
  EXPECT_TRUE(c.chart.FooterFont().italic);
  EXPECT_EQ(c.series.SeriesColor(), clRed);
  EXPECT_FALSE(c.series.PointerVisible());
  EXPECT_FALSE(c.series.MarksVisible());

  // The back wall is painted pale yellow (255, 255, 128) inside the plot.
  const QImage img = shot(c.chart);
  const QRgb centre = img.pixel(img.width() / 2, img.height() / 2);
  EXPECT_EQ(qRed(centre), 255);
  EXPECT_EQ(qGreen(centre), 255);
  EXPECT_EQ(qBlue(centre), 128);
  EXPECT_TRUE(c.chart.LegendEntries().empty());
}

TEST(TChart, TitleLinesAreKeptAndShownAsPlainText) {
  StripChart c;
  c.chart.AddTitleLine("TChart");
  c.chart.ClearTitle();
  EXPECT_TRUE(c.chart.TitleLines().empty());
  c.chart.AddTitleLine("<b>Pression</b> & co");
  c.chart.AddTitleLine("temp\xe9rature  2");
  EXPECT_EQ(c.chart.TitleLines(), (std::vector<std::string>{"<b>Pression</b> & co", "temp\xe9rature  2"}));
  c.chart.SetTitleLines({""});
  EXPECT_EQ(c.chart.TitleLines(), std::vector<std::string>{""});
  c.chart.SetTitleLines({"<b>Pression</b> & co", "temp\xe9rature  2"});
  shot(c.chart);

  // The title item shows the bytes as Latin-1 characters, markup untouched.
  auto* view = qobject_cast<QGraphicsView*>(c.chart.widget());
  ASSERT_NE(view, nullptr);
  QString shown;
  for (QGraphicsItem* item : view->scene()->items())
    if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) shown += text->toPlainText();
  EXPECT_TRUE(shown.contains(QStringLiteral("<b>Pression</b> & co"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("temp\u00e9rature  2"))) << shown.toStdString();
}

TEST(TChart, LegendOfLastValues) {
  StripChart c;
  c.chart.SetTitleLines({"mesure capteur 2"});
  c.chart.SetLegendVisible(true);
  c.series.AddY(3.0, "1", clRed);
  c.series.AddY(12.5, "2", clRed);
  shot(c.chart);
  EXPECT_EQ(c.chart.LegendEntries(), std::vector<std::string>{"12.5"});
  c.series.AddNull("3");
  shot(c.chart);
  EXPECT_EQ(c.chart.LegendEntries(), std::vector<std::string>{""});
}

TEST(TChart, AxesFollowThePoints) {
  StripChart c;
  for (double y : {3.0, 7.0, 5.0}) c.series.AddY(y, "1", clRed);
  shot(c.chart);
  EXPECT_EXACT_EQ(c.chart.LeftAxisMinimum(), 3.0);
  EXPECT_EXACT_EQ(c.chart.LeftAxisMaximum(), 7.0);
  EXPECT_EXACT_EQ(c.chart.BottomAxisMinimum(), 0.0);
  EXPECT_EXACT_EQ(c.chart.BottomAxisMaximum(), 2.0);
  c.series.Clear();
  c.series.AddY(4.0, "1", clRed);
  shot(c.chart);
  EXPECT_EXACT_EQ(c.chart.LeftAxisMinimum(), 3.0);  // one value: a range around it
  EXPECT_EXACT_EQ(c.chart.LeftAxisMaximum(), 5.0);
}

TEST(TChart, RouteChartHasAFixedLeftAxisAndADateTimeBottomAxis) {
  TChart chart("Chart19");
  auto& s = chart.AddFastLineSeries("Series21");
  chart.ApplyStripChartLook();
  chart.SetTitleLines({"ROUTE"});
  chart.SetLeftAxisFixed(0, 360);
  chart.SetBottomAxisDateTime("dd/MM/yy", 0.0000115740740740741);
  EXPECT_FALSE(chart.LeftAxisAutomatic());
  EXPECT_TRUE(chart.BottomAxisDateTime());
  EXPECT_EQ(chart.BottomAxisFormat(), "dd/MM/yy");
  EXPECT_NEAR(chart.BottomAxisIncrement(), 1.0 / 86400, 1e-15);

  for (double course : {45.0, 90.0, 180.0}) s.AddY(course, std::to_string(s.Count() + 1), clRed);
  const QImage img = shot(chart);
  EXPECT_EXACT_EQ(chart.LeftAxisMinimum(), 0.0);
  EXPECT_EXACT_EQ(chart.LeftAxisMaximum(), 360.0);
  // Points at X = 0, 1, 2 are the days from 30/12/1899.
  EXPECT_DOUBLE_EQ(chart.BottomAxisMinimum(), 0.0);
  EXPECT_DOUBLE_EQ(chart.BottomAxisMaximum(), 2.0);
  EXPECT_EQ(chart.BottomAxisText(0), "30/12/99");
  EXPECT_EQ(chart.BottomAxisText(2), "01/01/00");
  EXPECT_EQ(chart.BottomAxisText(36526.5), "01/01/00");
  EXPECT_GE(chart.BottomAxisTickCount(), 2);

  // The line is drawn across the plot, low (45) on the left, higher on the right.
  const auto cols = red_columns(img);
  int first = -1, last = -1;
  for (int x = 0; x < img.width(); ++x)
    if (cols[static_cast<std::size_t>(x)]) {
      if (first < 0) first = x;
      last = x;
    }
  ASSERT_GE(first, 0);
  EXPECT_GT(last - first, chart.PlotColumns() * 9 / 10);

  // A course beyond the fixed range leaves the axis as it is.
  s.AddY(400.0, "4", clRed);
  shot(chart);
  EXPECT_EXACT_EQ(chart.LeftAxisMaximum(), 360.0);
}

TEST(TChart, PaintHandsQtOnlyWhatThePixelColumnsShow) {
  StripChart c;
  const std::size_t n = 1000000;
  for (std::size_t i = 0; i < n; ++i) c.series.AddY(i == 654321 ? 1.0 : 0.0, "1", clRed);
  const QImage img = shot(c.chart);
  ASSERT_GT(c.chart.PlotColumns(), 100);
  EXPECT_LE(c.chart.PaintedVertexCount(), 2u * static_cast<std::size_t>(c.chart.PlotColumns()));
  // The single high point among a million is still drawn: red reaches the
  // top of the plot (the axis maximum) as well as its bottom.
  const auto rows = red_rows(img);
  int top = -1, bottom = -1;
  for (int y = 0; y < img.height(); ++y)
    if (rows[static_cast<std::size_t>(y)]) {
      if (top < 0) top = y;
      bottom = y;
    }
  ASSERT_GE(top, 0);
  EXPECT_GT(bottom - top, img.height() / 2);
}

TEST(TChart, NullPointsBreakTheLine) {
  StripChart c;
  for (int i = 0; i < 100; ++i) {
    if (i >= 40 && i < 60)
      c.series.AddNull(std::to_string(i + 1));
    else
      c.series.AddY(0.5, std::to_string(i + 1), clRed);
  }
  const auto cols = red_columns(shot(c.chart));
  int first = -1, last = -1;
  for (int x = 0; x < static_cast<int>(cols.size()); ++x)
    if (cols[static_cast<std::size_t>(x)]) {
      if (first < 0) first = x;
      last = x;
    }
  ASSERT_GE(first, 0);
  const double width = last - first;  // x 0 to 99
  // No red between x = 39 and x = 60 (a margin of one point's width each side).
  const int gap_from = first + static_cast<int>(std::ceil(width * 40 / 99));
  const int gap_to = first + static_cast<int>(std::floor(width * 59 / 99));
  ASSERT_LT(gap_from, gap_to);
  for (int x = gap_from; x <= gap_to; ++x) EXPECT_FALSE(cols[static_cast<std::size_t>(x)]) << "x=" << x;
  EXPECT_TRUE(cols[static_cast<std::size_t>(first + static_cast<int>(width * 20 / 99))]);
  EXPECT_TRUE(cols[static_cast<std::size_t>(first + static_cast<int>(width * 80 / 99))]);
}

TEST(TChart, AppendingOnlyMarksTheChartDirtyUntilItIsPainted) {
  StripChart c;
  shot(c.chart);
  EXPECT_FALSE(c.chart.Dirty());
  const std::size_t before = c.chart.RefreshCount();
  // Hidden (never shown): points cost no refresh however many arrive.
  for (int i = 0; i < 10000; ++i) c.series.AddY(i, "1", clRed);
  EXPECT_TRUE(c.chart.Dirty());
  EXPECT_EQ(c.chart.RefreshCount(), before);
  // A paint brings it up to date once; a second paint with nothing new does not.
  shot(c.chart);
  EXPECT_EQ(c.chart.RefreshCount(), before + 1);
  EXPECT_FALSE(c.chart.Dirty());
  shot(c.chart);
  EXPECT_EQ(c.chart.RefreshCount(), before + 1);
  // Refresh without a paint does the same work, once.
  c.series.AddY(1, "1", clRed);
  c.chart.Refresh();
  c.chart.Refresh();
  EXPECT_EQ(c.chart.RefreshCount(), before + 2);

  // Shown, the chart asks for its own paint when points arrive.
  c.chart.widget()->show();
  QApplication::processEvents();
  const std::size_t shown = c.chart.RefreshCount();
  c.series.AddY(2, "2", clRed);
  EXPECT_TRUE(c.chart.Dirty());
  QApplication::processEvents();
  EXPECT_FALSE(c.chart.Dirty());
  EXPECT_EQ(c.chart.RefreshCount(), shown + 1);
}

TEST(TChart, WidgetLivesInItsParentAndGoesWithTheChart) {
  QWidget page;
  {
    TChart chart("Chart_mesure1", &page);
    chart.AddFastLineSeries("Series1").AddY(1, "1", clRed);
    EXPECT_EQ(chart.widget()->parentWidget(), &page);
    EXPECT_EQ(page.findChildren<QGraphicsView*>().size(), 1);
  }
  EXPECT_TRUE(page.findChildren<QGraphicsView*>().isEmpty());

  // The other order: the page goes first, then the chart.
  auto page2 = std::make_unique<QWidget>();
  TChart chart2("Chart_mesure2", page2.get());
  page2.reset();
  chart2.AddFastLineSeries("Series2").AddY(1, "1", clRed);
  EXPECT_EQ(chart2.widget(), nullptr);
}

}  // namespace
}  // namespace teechart
