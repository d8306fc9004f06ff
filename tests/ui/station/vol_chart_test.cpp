// The charts of the page "Vol" against UTC time: they follow the newest fixes
// until the operator zooms or pans, and then keep the view while fixes
// arrive; the points stay bounded and the line is decimated to the pixels.
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "app/utc_chart.h"
#include "app/utc_series.h"
#include "platform/vcl/widgets/repaint.h"
#include "station_fixture.h"

namespace vorn::testing {
namespace {

TEST(UtcSeries, KeepsTimeOrderAndLeavesOutWhatCannotBeDrawn) {
  UtcSeries s;
  EXPECT_TRUE(s.append(10, 1));
  EXPECT_TRUE(s.append(10, 2));   // the same second
  EXPECT_TRUE(s.append(14, 5));
  EXPECT_TRUE(s.append(9, 3));    // a late fix goes in at its time, not dropped
  EXPECT_TRUE(s.append(12, 4));   // and between two others
  EXPECT_FALSE(s.append(11, std::nan("")));
  EXPECT_FALSE(s.append(std::nan(""), 1));
  ASSERT_EQ(s.size(), 5u);
  const std::vector<UtcSeries::Point> want{{9, 3}, {10, 1}, {10, 2}, {12, 4}, {14, 5}};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(s.at(i), want[i]) << i;
  double lo = 0, hi = 0;
  ASSERT_TRUE(s.value_range(10, 11, lo, hi));
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 2);
}

// A silence longer than the gap puts a break into what is drawn, both when
// every point is shown and when the columns are decimated; no break where
// the points are close, even on a decimated range.
TEST(UtcSeries, ASilenceLongerThanTheGapBreaksTheLine) {
  UtcSeries s;
  for (int i = 0; i < 100; ++i) s.append(i, i);
  for (int i = 200; i < 300; ++i) s.append(i, i);  // 100 s without a fix
  auto breaks = [](const std::vector<UtcSeries::Point>& v) {
    int n = 0;
    for (const auto& p : v) n += std::isnan(p.y) ? 1 : 0;
    return n;
  };
  EXPECT_EQ(breaks(s.visible(0, 299, 1000, 30)), 1) << "every point shown";
  EXPECT_EQ(breaks(s.visible(0, 299, 20, 30)), 1) << "decimated";
  EXPECT_EQ(breaks(s.visible(0, 299, 20, 150)), 0) << "a gap shorter than the limit";
  EXPECT_EQ(breaks(s.visible(0, 90, 5, 30)), 0);
  EXPECT_EQ(breaks(s.visible(0, 99, 5, 30)), 1) << "the point beyond the edge is after the silence";
  EXPECT_EQ(breaks(s.visible(0, 299, 20)), 0) << "no limit given";
  const auto shown = s.visible(0, 299, 20, 30);
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (std::isnan(shown[i].y)) {
      ASSERT_GT(i, 0u);
      EXPECT_EQ(shown[i - 1].t, 99);
      EXPECT_EQ(shown[i + 1].t, 200);
    }
}

TEST(UtcSeries, PastItsCapacityThePointsAreThinnedAndTheEnvelopeKept) {
  UtcSeries s(1000);
  // A hundred times the capacity. The lone spike at 777 stands far outside the sine's -1 to 1, so
  // keeping every nth point would most likely lose it.
  for (int i = 0; i < 100000; ++i) s.append(i, i == 777 ? 5000.0 : std::sin(i * 0.01));
  EXPECT_LE(s.size(), 1000u);
  EXPECT_EQ(s.last_time(), 99999);
  double lo = 0, hi = 0;
  ASSERT_TRUE(s.value_range(0, 100000, lo, hi));
  EXPECT_EQ(hi, 5000.0) << "a spike survives the thinning";
  EXPECT_LT(lo, -0.99);
  for (std::size_t i = 1; i < s.size(); ++i) ASSERT_LE(s.at(i - 1).t, s.at(i).t) << i;
}

TEST(UtcSeries, TheVisiblePointsAreAtMostTwoAColumnAndKeepEachColumnsExtremes) {
  UtcSeries s;
  for (int i = 0; i < 100000; ++i) s.append(i, i == 50001 ? -100.0 : double(i % 7));
  const auto all = s.visible(1000, 1010, 100);
  // 1000 to 1010 with both ends is 11 points; the neighbours at 999 and 1011 make 13, so a line
  // drawn through them reaches both edges.
  ASSERT_EQ(all.size(), 13u) << "few points: every one, and one beyond each edge";
  EXPECT_EQ(all.front().t, 999);
  EXPECT_EQ(all.back().t, 1011);
  const auto shown = s.visible(0, 99999, 200);
  // Two points for each of 200 columns, plus one beyond each edge: 402.
  EXPECT_LE(shown.size(), 402u);
  bool dip = false;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    dip = dip || shown[i].y == -100.0;
    if (i > 0) ASSERT_LE(shown[i - 1].t, shown[i].t);
  }
  EXPECT_TRUE(dip);
}

// Column edges that rounding puts on a point's time: every point is still
// taken once (a point left at its column's edge once made the loop stand still).
TEST(UtcSeries, ColumnEdgesOnThePointsTimesEndTheWalk) {
  UtcSeries s;
  for (int i = 0; i < 5000; ++i) s.append(36000 + i * 0.1, i % 3);
  for (int columns : {7, 50, 333, 1000}) {
    // About 3000 points fall in this window, so even 1000 columns, capped at 2002 points, still
    // have to drop some.
    const auto shown = s.visible(36000.3, 36000.3 + 0.1 * 3001, columns);
    EXPECT_LE(shown.size(), std::size_t(2 * columns + 2)) << columns;
    EXPECT_GT(shown.size(), std::size_t(columns)) << columns;
  }
}

class VolChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    chart = std::make_unique<UtcChart>("Chart_test", "Altitude", "m");
    chart->resize(600, 300);
    chart->show();
    // Lets the show and resize events be handled, so that the plot area is laid out before a test
    // reads it.
    QCoreApplication::processEvents();
  }
  // Adds one fix a second for t in [from, to) and refreshes once at the end. Calls follow on from
  // each other's `to`, which keeps the times rising.
  void fixes(int from, int to) {
    for (int t = from; t < to; ++t) chart->ajouter(36000 + t, 100.0 + 5 * t);
    chart->rafraichir();
  }
  std::unique_ptr<UtcChart> chart;
};

TEST_F(VolChartTest, FollowsTheNewestFixesUntilTheOperatorZooms) {
  fixes(0, 300);
  EXPECT_TRUE(chart->suivi());
  EXPECT_NEAR(chart->t_min(), 36000, 0.01);
  EXPECT_NEAR(chart->t_max(), 36299, 0.01);
  EXPECT_GE(chart->y_max(), 100 + 5 * 299);
  // The operator draws a rectangle (what the rubber band does).
  const QRectF area = chart->chart()->plotArea();
  // The second quarter of the width: of a view of 299 s that is roughly 36075 to 36150, well
  // inside the limits checked below.
  chart->chart()->zoomIn(QRectF(area.left() + area.width() / 4, area.top() + 10, area.width() / 4, area.height() / 2));
  EXPECT_FALSE(chart->suivi());
  // Compared exactly later on: a held view must not be recomputed at all, not even to nearly the
  // same limits.
  const double t0 = chart->t_min(), t1 = chart->t_max(), y0 = chart->y_min(), y1 = chart->y_max();
  EXPECT_GT(t0, 36050);
  EXPECT_LT(t1, 36200);
  fixes(300, 900);
  EXPECT_EQ(chart->t_min(), t0);
  EXPECT_EQ(chart->t_max(), t1);
  EXPECT_EQ(chart->y_min(), y0);
  EXPECT_EQ(chart->y_max(), y1);
  EXPECT_EQ(chart->points().size(), 900u) << "the fixes are kept while the view holds";
  // A double-click: back to following, the whole flight in view.
  QTest::mouseDClick(chart->viewport(), Qt::LeftButton, {}, QPoint(300, 150));
  EXPECT_TRUE(chart->suivi());
  EXPECT_NEAR(chart->t_max(), 36899, 0.01);
  fixes(900, 960);
  EXPECT_NEAR(chart->t_max(), 36959, 0.01);
}

TEST_F(VolChartTest, WheelAndDragHoldTheViewToo) {
  fixes(0, 600);
  QWheelEvent wheel(QPointF(300, 150), chart->viewport()->mapToGlobal(QPointF(300, 150)), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(chart->viewport(), &wheel);
  EXPECT_FALSE(chart->suivi());
  // One wheel notch (120) must narrow the 599 s in view by more than a factor of 1.2, to under
  // about 499 s.
  EXPECT_LT(chart->t_max() - chart->t_min(), 599 / 1.2);
  const double t0 = chart->t_min();
  fixes(600, 700);
  EXPECT_EQ(chart->t_min(), t0);
  chart->suivre();
  EXPECT_TRUE(chart->suivi());
  // A drag with the right button pans.
  QTest::mousePress(chart->viewport(), Qt::RightButton, {}, QPoint(300, 150));
  // Built by hand to state the right button as held; for a move, Qt's button() itself is NoButton.
  QMouseEvent move(QEvent::MouseMove, QPointF(200, 150), chart->viewport()->mapToGlobal(QPointF(200, 150)),
                   Qt::NoButton, Qt::RightButton, Qt::NoModifier);
  QCoreApplication::sendEvent(chart->viewport(), &move);
  QTest::mouseRelease(chart->viewport(), Qt::RightButton, {}, QPoint(200, 150));
  EXPECT_FALSE(chart->suivi());
  const double p0 = chart->t_min(), p1 = chart->t_max();
  EXPECT_GT(p0, 36000.5) << "dragged to the left: later times come into view";
  fixes(700, 800);
  EXPECT_EQ(chart->t_min(), p0);
  EXPECT_EQ(chart->t_max(), p1);
}

TEST_F(VolChartTest, ASilenceIsDrawnAsAGapAndALateFixGoesInAtItsTime) {
  fixes(0, 100);
  EXPECT_EQ(chart->traits(), 1);
  fixes(160, 200);  // 61 s without a fix
  EXPECT_EQ(chart->traits(), 2);
  EXPECT_NEAR(chart->t_min(), 36000, 0.01) << "the axis spans the flight";
  EXPECT_NEAR(chart->t_max(), 36199, 0.01);
  chart->ajouter(36130, 750);  // a late fix inside the silence: two gaps of 31 and 30 s
  chart->rafraichir();
  EXPECT_EQ(chart->traits(), 2) << "30 s is no gap yet";
  EXPECT_NEAR(chart->t_max(), 36199, 0.01) << "a late fix does not move the end";
  chart->ajouter(36020.5, 5000);
  chart->rafraichir();
  EXPECT_GE(chart->y_max(), 5000) << "taken at its time, inside the flight";
}

TEST_F(VolChartTest, AMillionFixesAreDrawnFromAFewVertices) {
  for (int t = 0; t < 1000000; ++t) chart->ajouter(t * 0.2, std::sin(t * 1e-4) * 1000);
  chart->rafraichir();
  // Two vertices for each pixel of the widget's 600 width, plus a margin of four.
  EXPECT_LE(chart->sommets(), 2 * 600 + 4);
  EXPECT_LT(chart->points().bytes_used(), std::size_t(20) << 20);
}

TEST(VolChartAxis, TheBottomAxisReadsTheUtcClockWhateverTheLocalZone) {
  // Includes times past midnight and on the fourth day, which must come back whole and not wrapped
  // to one day.
  for (double s : {0.0, 3600.5, 86399.0, 86400.0 + 120, 3 * 86400.0 + 7})
    EXPECT_NEAR(UtcChart::utc_depuis_axe(UtcChart::axe_depuis_utc(s)), s, 1e-3) << s;
  const QDateTime shown = QDateTime::fromMSecsSinceEpoch(UtcChart::axe_depuis_utc(11 * 3600 + 2 * 60 + 13), Qt::LocalTime);
  EXPECT_EQ(shown.time().toString(QStringLiteral("hh:mm:ss")), QStringLiteral("11:02:13"));
}

}  // namespace
}  // namespace vorn::testing
