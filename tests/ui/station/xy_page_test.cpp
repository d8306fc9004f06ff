// The page "XY": the axis reset button, the chart's popup menu and the
// readout of the mouse position.
#include <QCoreApplication>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>

#include "downlink_lines.h"
#include "station_fixture.h"
#include "xychart/xy_chart.h"
#include "tests/support/exact_eq.h"

namespace vorn::testing {
namespace {

class XyPageTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    TForm1& f = form();
    f.resize(1280, 720);
    f.show();
    f.PageControl1->SetActivePage(f.TabSheet23);
    pump(50);
  }
  void TearDown() override {
    QLocale::setDefault(QLocale::c());
    StationTest::TearDown();
  }
  void track() {
    receive(Gga{.time = "101530.25", .lat = "4851.0000", .lon = "00221.0000"}.sentence() + "\r" +
            Gga{.time = "101531.25", .lat = "4852.0000", .lon = "00223.0000"}.sentence() + "\r" +
            Gga{.time = "101532.25", .lat = "4854.0000", .lon = "00222.0000"}.sentence() + "\r");
  }
  void move_mouse(int x, int y) {
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), form().XYChart1->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form().XYChart1, &e);
  }
};

TEST_F(XyPageTest, ResetButtonShowsTheTrackOrTheFixedFrame) {
  TForm1& f = form();
  TXYChart& c = *f.XYChart1;
  track();
  f.Button_reset->Click();
  // Auto-ranged: all three points, not the frame of 0 to 100 by 0 to 90.
  EXPECT_LE(c.CurMinX(), 2.35);
  EXPECT_GE(c.CurMaxX(), 2.3833);
  EXPECT_LE(c.CurMinY(), 48.85);
  EXPECT_GE(c.CurMaxY(), 48.9);
  EXPECT_LT(c.CurMaxX() - c.CurMinX(), 10);
  EXPECT_LT(c.CurMaxY() - c.CurMinY(), 10);

  f.PopupMenu1->OnPopup();
  ASSERT_TRUE(f.AutoRange1->Checked());
  f.AutoRange1->Click();  // unchecks it
  EXPECT_EQ(c.AutoRange(), arNone);
  const long paints = c.PaintCount();
  f.Button_reset->Click();
  pump(60);  // repaints are folded: the paint follows within the fold time
  EXPECT_GT(c.PaintCount(), paints);
  EXPECT_EXACT_EQ(c.MinX(), 0);
  EXPECT_EXACT_EQ(c.MaxX(), 100);
  EXPECT_EXACT_EQ(c.MinY(), 0);
  EXPECT_EXACT_EQ(c.MaxY(), 90);
  EXPECT_DOUBLE_EQ(c.CurMinX(), 0);
  EXPECT_DOUBLE_EQ(c.CurMaxX(), 100);
  EXPECT_DOUBLE_EQ(c.CurMinY(), 0);
  EXPECT_DOUBLE_EQ(c.CurMaxY(), 90);

  // A zoomed-in range set elsewhere goes back to the fixed frame with the next fix.
  c.SetMaxX(5);
  receive(Gga{.time = "101533.25", .lat = "4855.0000", .lon = "00222.0000"}.sentence() + "\r");
  EXPECT_EXACT_EQ(c.MaxX(), 100);
  EXPECT_DOUBLE_EQ(c.CurMaxX(), 100);
}

TEST_F(XyPageTest, PopupChecksOnlyTheBothAxesSettings) {
  TForm1& f = form();
  TXYChart& c = *f.XYChart1;
  const std::pair<TAutoRange, bool> ranges[] = {{arNone, false}, {arX, false}, {arY, false}, {arBoth, true}};
  const std::pair<TAutoGap, bool> gaps[] = {{agNone, false}, {agX, false}, {agY, false}, {agBoth, true}};
  for (const auto& [range, range_checked] : ranges)
    for (const auto& [gap, gap_checked] : gaps) {
      c.SetAutoRange(range);
      c.SetAutoGap(gap);
      f.AutoRange1->SetChecked(!range_checked);
      f.AutoGap1->SetChecked(!gap_checked);
      f.PopupMenu1->OnPopup();
      EXPECT_EQ(f.AutoRange1->Checked(), range_checked) << AutoRangeName(range);
      EXPECT_EQ(f.AutoGap1->Checked(), gap_checked) << AutoGapName(gap);
      EXPECT_EQ(c.AutoRange(), range) << "opening the menu changes no setting";
      EXPECT_EQ(c.AutoGap(), gap);
    }
}

TEST_F(XyPageTest, MenuItemsFlipTheirMarkAndWriteTheSetting) {
  TForm1& f = form();
  TXYChart& c = *f.XYChart1;
  QMenu* menu = f.PopupMenu1->menu();
  // As the operator does it: the menu opens, then an item is chosen.
  auto choose = [&](vcl::TMenuItem* item) {
    QMetaObject::invokeMethod(menu, "aboutToShow");
    item->action()->trigger();
  };
  auto open = [&] { QMetaObject::invokeMethod(menu, "aboutToShow"); };

  // A one-axis gap from the settings dialog: no mark, and a click sets both.
  c.SetAutoGap(agX);
  open();
  EXPECT_FALSE(f.AutoGap1->Checked());
  EXPECT_FALSE(f.AutoGap1->action()->isChecked());
  long paints = c.PaintCount();
  choose(f.AutoGap1);
  EXPECT_TRUE(f.AutoGap1->Checked());
  EXPECT_TRUE(f.AutoGap1->action()->isChecked()) << "the mark the operator sees";
  EXPECT_EQ(c.AutoGap(), agBoth);
  pump(60);  // repaints are folded: the paint follows within the fold time
  EXPECT_GT(c.PaintCount(), paints) << "the write rescales and repaints";
  choose(f.AutoGap1);
  EXPECT_FALSE(f.AutoGap1->Checked());
  EXPECT_FALSE(f.AutoGap1->action()->isChecked());
  EXPECT_EQ(c.AutoGap(), agNone);

  c.SetAutoRange(arY);
  open();
  EXPECT_FALSE(f.AutoRange1->Checked());
  paints = c.PaintCount();
  choose(f.AutoRange1);
  EXPECT_EQ(c.AutoRange(), arBoth);
  EXPECT_TRUE(f.AutoRange1->action()->isChecked());
  pump(60);  // repaints are folded: the paint follows within the fold time
  EXPECT_GT(c.PaintCount(), paints);
  choose(f.AutoRange1);
  EXPECT_EQ(c.AutoRange(), arNone);
  EXPECT_FALSE(f.AutoRange1->action()->isChecked());
  EXPECT_EQ(c.AutoGap(), agNone) << "each item writes only its own setting";
}

// The value rounded to 5 significant digits, then written with 6 decimals.
std::string readout(double v, char sep) {
  char rounded[32];
  std::snprintf(rounded, sizeof rounded, "%.4e", v);
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", std::strtod(rounded, nullptr));
  std::string s = text;
  if (s == "-0.000000") s = "0.000000";
  for (char& ch : s)
    if (ch == '.') ch = sep;
  return s;
}

TEST_F(XyPageTest, MouseReadoutFollowsThePointerEverywhereOnTheChart) {
  TForm1& f = form();
  TXYChart& c = *f.XYChart1;
  c.SetAutoRange(arNone);  // the fixed frame 0..100 by 0..90
  const vcl::TRect plot = c.PlotRect();
  const QRegularExpression shape(QStringLiteral("^(Latitude|Longitude): -?\\d+\\.\\d{6}$"));
  const std::pair<int, int> pixels[] = {
      {plot.Left, plot.Top}, {plot.Right - 1, plot.Bottom - 1}, {(plot.Left + plot.Right) / 2, plot.Top + 37},
      {0, 0},  // margins: beyond the frame, no clamping
      {c.Width() - 1, c.Height() - 1}, {plot.Left + 123, plot.Bottom + 20}};
  for (const auto& [x, y] : pixels) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    move_mouse(x, y);
    const TXYPoint w = c.PixelToXY(vcl::TPoint{x, y});
    EXPECT_EQ(f.Label_lat_XYChart->Caption(), "Latitude: " + readout(w.Y, '.'));
    EXPECT_EQ(f.Label_long_XYChart->Caption(), "Longitude: " + readout(w.X, '.'));
    EXPECT_TRUE(shape.match(QString::fromLatin1(f.Label_lat_XYChart->Caption().c_str())).hasMatch());
  }
  move_mouse(0, 0);
  EXPECT_EQ(f.Label_long_XYChart->Caption().rfind("Longitude: -", 0), 0u) << "left of the frame: below MinX";
  EXPECT_GT(std::strtod(f.Label_lat_XYChart->Caption().c_str() + 10, nullptr), 90) << "above the frame";

  // A point of the world comes back within a pixel's worth.
  const vcl::TPoint p = c.XYToPixel(XYPoint(50, 45));
  move_mouse(p.x, p.y);
  EXPECT_NEAR(std::strtod(f.Label_long_XYChart->Caption().c_str() + 11, nullptr), 50, 100.0 / c.PlotWidth());
  EXPECT_NEAR(std::strtod(f.Label_lat_XYChart->Caption().c_str() + 10, nullptr), 45, 90.0 / c.PlotHeight());
}

TEST_F(XyPageTest, ReadoutAndStartPointFollowTheRegionalSeparator) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TForm1& f = form();
  TXYChart& c = *f.XYChart1;
  c.SetAutoRange(arNone);
  const vcl::TPoint p = c.XYToPixel(XYPoint(50, 45));
  move_mouse(p.x, p.y);
  const TXYPoint w = c.PixelToXY(p);
  EXPECT_EQ(f.Label_long_XYChart->Caption(), "Longitude: " + readout(w.X, ','));
  EXPECT_EQ(f.Label_lat_XYChart->Caption(), "Latitude: " + readout(w.Y, ','));

  receive(Gga{.lat = "3354.0000", .ns = "S", .lon = "01824.0000"}.sentence() + "\r");
  EXPECT_EQ(f.Label_lat_debut->Caption(), "Latitude debut = -33,90000000");
  EXPECT_EQ(f.Label_Long_debut->Caption(), "Longitude debut = 18,40000000");
  // The decoders' own texts keep the point.
  EXPECT_EQ(f.Label_V_V->Caption(), "V Vert: 0.00m/s");
  EXPECT_EQ(f.Label_Long_UTM->Caption(), "long_UTM: 34 259583.20");
}

}  // namespace
}  // namespace vorn::testing
