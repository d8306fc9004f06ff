// The user's side of the chart: the zoom band dragged with the mouse,
// Escape, title editing through the prompt, cursor shapes, the size message
// and the alignment of child controls.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "xy_test_support.h"
#include "xychart/xy_chart.h"
#include "tests/support/case_print.h"
#include "tests/support/exact_eq.h"

namespace {

using xytest::DialogScope;
using xytest::MakeChart;
using xytest::Picture;
using xytest::RecordingDialogs;

// Drives a visible chart with synthetic Qt mouse and key events, then reads back the ranges,
// titles, cursor or child geometry they leave behind. ShownChart builds the chart, shows it and
// waits for the window to be exposed; the caller owns the result. Tests that aim at a title call
// Picture first, because the title rectangles are valid only after a layout. Where a prompt is
// expected, a DialogScope is in place and its answer queued before the click, since the outcome is
// read straight afterwards.
std::unique_ptr<TXYChart> ShownChart(int w, int h, int l, int r, int t, int b) {
  auto chart = MakeChart(w, h, l, r, t, b);
  chart->show();
  // EXPECT rather than ASSERT, because the fatal gtest macros return void and cannot be used in a
  // function that returns a value.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(chart.get()));
  return chart;
}

// One drag and the ranges it must leave. Press and release are raw widget pixels, before any
// snapping; the four bounds are in world units.
struct ZoomCase {
  const char* name;
  TAutoGap auto_gap;
  QPoint press, release;
  double min_x, max_x, min_y, max_y;
};
// Must stay in the same namespace as ZoomCase: gtest finds PrintTo by argument-dependent lookup.
void PrintTo(const ZoomCase& c, std::ostream* os) {
  auto at = [](const QPoint& p) { return "(" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ")"; };
  vorn::testing::CasePrint(os, c.name)("auto_gap", c.auto_gap)("press", at(c.press))("release", at(c.release))(
      "min_x", c.min_x)("max_x", c.max_x)("min_y", c.min_y)("max_y", c.max_y);
}


class Zoom : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(Zoom, ReleaseAppliesTheBandAsFixedRanges) {
  const ZoomCase& c = GetParam();
  DialogScope<RecordingDialogs> dialogs;
  auto chart = ShownChart(400, 200, 0, 0, 0, 0);  // ScaleX 3.99, ScaleY 1.99
  chart->SetAutoGap(c.auto_gap);
  QTest::mousePress(chart.get(), Qt::LeftButton, {}, c.press);
  EXPECT_TRUE(chart->Zooming());
  QTest::mouseMove(chart.get(), (c.press + c.release) / 2);
  QTest::mouseMove(chart.get(), c.release);
  QTest::mouseRelease(chart.get(), Qt::LeftButton, {}, c.release);
  EXPECT_FALSE(chart->Zooming());
  // Applying a band turns automatic ranging off for both axes; with it on, the next rescale would
  // take the ranges from the data again.
  EXPECT_EQ(chart->AutoRange(), arNone);
  EXPECT_NEAR(chart->MinX(), c.min_x, 1e-9);
  EXPECT_NEAR(chart->MaxX(), c.max_x, 1e-9);
  EXPECT_NEAR(chart->MinY(), c.min_y, 1e-9);
  EXPECT_NEAR(chart->MaxY(), c.max_y, 1e-9);
  EXPECT_EXACT_EQ(chart->CurMinX(), chart->MinX());  // rescaled to the new ranges
  EXPECT_EXACT_EQ(chart->CurMaxY(), chart->MaxY());
  EXPECT_TRUE(dialogs->prompts.empty());
}

// The free rows divide x by ScaleX and count y up from row 199, so y 150 gives (199 - 150) / 1.99.
// In the snapped rows (45, 150) moves to (40, 160) and (250, 45) to (240, 60). Those corners are
// worth X 10.03 and 60.15, Y 19.6 and 69.8, which round to the gap multiples 10, 60, 20 and 70.
// Both bands are also dragged backwards, so the lower bound must come out as the minimum whichever
// corner is pressed.
INSTANTIATE_TEST_SUITE_P(
    Bands, Zoom,
    ::testing::Values(
        ZoomCase{"free_bottom_left_to_top_right", agBoth, {40, 150}, {240, 50},
                 40 / 3.99, 240 / 3.99, 49 / 1.99, 149 / 1.99},
        ZoomCase{"free_top_right_to_bottom_left", agBoth, {240, 50}, {40, 150},
                 40 / 3.99, 240 / 3.99, 49 / 1.99, 149 / 1.99},
        // Gaps fixed: corners on 40 x 20 pixel steps, bounds on multiples of 10.
        ZoomCase{"snapped", agNone, {45, 150}, {250, 45}, 10, 60, 20, 70},
        ZoomCase{"snapped_backwards", agNone, {250, 45}, {45, 150}, 10, 60, 20, 70}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoomBand, CornersFollowTheGridWhenGapsAreFixed) {
  DialogScope<RecordingDialogs> dialogs;
  auto chart = ShownChart(400, 200, 0, 0, 0, 0);
  chart->SetAutoGap(agNone);
  QTest::mousePress(chart.get(), Qt::LeftButton, {}, {45, 150});
  // Corners snap left and down, not to the nearest line: 45 leaves 5 over a 40 pixel step and goes
  // to 40, while 150 is 50 above the bottom edge at 200, leaves 10 over a 20 pixel step and goes
  // down to 160.
  EXPECT_EQ(chart->ZoomX0(), 40);
  EXPECT_EQ(chart->ZoomY0(), 160);
  QTest::mouseMove(chart.get(), {119, 61});
  EXPECT_EQ(chart->ZoomX1(), 80);
  EXPECT_EQ(chart->ZoomY1(), 80);
  // The gap mode is consulted on every move, not fixed at the press, so the same mouse position
  // now gives an unsnapped corner in the middle of the drag.
  chart->SetAutoGap(agBoth);
  QTest::mouseMove(chart.get(), {119, 61});
  EXPECT_EQ(chart->ZoomX1(), 119);
  EXPECT_EQ(chart->ZoomY1(), 61);
  // Ends the drag, which the test leaves open on purpose, without applying a band.
  QTest::keyClick(chart.get(), Qt::Key_Escape);
}

TEST(ZoomBand, EscapeRemovesTheBandAndASecondEscapeDoesNothing) {
  DialogScope<RecordingDialogs> dialogs;
  auto chart = ShownChart(400, 200, 0, 0, 0, 0);
  const QImage before = Picture(*chart);
  QTest::mousePress(chart.get(), Qt::LeftButton, {}, {40, 150});
  EXPECT_EQ(Picture(*chart), before);  // a press draws nothing yet
  QTest::mouseMove(chart.get(), {240, 50});
  const QImage during = Picture(*chart);
  EXPECT_NE(during, before);
  // A repaint during the drag keeps the band.
  chart->SetGrid(gtNone);
  chart->repaint();
  EXPECT_EQ(Picture(*chart), during);

  QTest::keyClick(chart.get(), Qt::Key_Escape);
  EXPECT_FALSE(chart->Zooming());
  EXPECT_EQ(Picture(*chart), before);
  QTest::keyClick(chart.get(), Qt::Key_Escape);
  EXPECT_EQ(Picture(*chart), before);
  // The button is still down after Escape. Its release arrives with no band active and must not
  // zoom to the cancelled corners.
  QTest::mouseRelease(chart.get(), Qt::LeftButton, {}, {240, 50});
  EXPECT_EQ(chart->AutoRange(), arBoth);  // nothing applied
  EXPECT_EXACT_EQ(chart->MaxX(), 100);
}

// The plot spans columns 75 to 374 and rows 45 to 254, so (10, 10) lies in the margin and (200,
// 150) inside. Every press is paired with a release to keep one attempt from leaking into the
// next.
TEST(ZoomBand, NoBandFromOutsideThePlotOrAnotherButtonOrAClickInPlace) {
  DialogScope<RecordingDialogs> dialogs;
  auto chart = ShownChart(400, 300, 75, 25, 45, 45);
  QTest::mousePress(chart.get(), Qt::LeftButton, {}, {10, 10});
  EXPECT_FALSE(chart->Zooming());
  QTest::mouseRelease(chart.get(), Qt::LeftButton, {}, {10, 10});
  QTest::mousePress(chart.get(), Qt::RightButton, {}, {200, 150});
  EXPECT_FALSE(chart->Zooming());
  QTest::mouseRelease(chart.get(), Qt::RightButton, {}, {200, 150});

  const QImage before = Picture(*chart);
  QTest::mouseClick(chart.get(), Qt::LeftButton, {}, {200, 150});
  EXPECT_FALSE(chart->Zooming());
  EXPECT_EQ(chart->AutoRange(), arBoth);
  EXPECT_EQ(Picture(*chart), before);
  // A band with width but no height changes nothing either.
  QTest::mousePress(chart.get(), Qt::LeftButton, {}, {100, 150});
  QTest::mouseRelease(chart.get(), Qt::LeftButton, {}, {300, 150});
  EXPECT_EQ(chart->AutoRange(), arBoth);
  EXPECT_TRUE(dialogs->prompts.empty());
}

// The press at row 187 snaps to 188 and the release at 186 stays. They are 11 and 13 pixels above
// row 199, or 4.58 and 5.42 gaps of 2.4 pixels, and both round to 5. The band is two pixels high,
// so unlike a flat one it is applied, yet MinY equals MaxY. An empty range gives no usable scale,
// so ScaleY keeps its old value while X zooms normally.
TEST(ZoomBand, ANarrowBandOnAFixedGapKeepsThePreviousScale) {
  auto chart = ShownChart(400, 200, 0, 0, 0, 0);
  chart->SetAutoGap(agX);          // X free, Y fixed
  chart->SetGapY(2.4 / 1.99);      // 2.4 pixels, snapped rows 2 pixels apart
  const double sy = chart->ScaleY();
  // Rows 188 and 186 are 0.83 gap apart and both round to gap 5: an empty Y range.
  QTest::mousePress(chart.get(), Qt::LeftButton, {}, {40, 187});
  EXPECT_EQ(chart->ZoomY0(), 188);
  QTest::mouseRelease(chart.get(), Qt::LeftButton, {}, {240, 186});
  EXPECT_EQ(chart->AutoRange(), arNone);
  EXPECT_EXACT_EQ(chart->MinY(), chart->MaxY());
  EXPECT_EXACT_EQ(chart->ScaleY(), sy);
  EXPECT_NEAR(chart->MinX(), 40 / 3.99, 1e-9);
}

// The pointers to member functions let one test body serve all the titles: rect says where to
// click, text which caption must change. With ok false the prompt is cancelled.
struct TitleCase {
  const char* name;
  const vcl::TRect& (TXYChart::*rect)() const;
  const char* prompt;
  const std::string& (TXYChart::*text)() const;
  bool ok;
};
// The title's rectangle and text are the chart's accessors, named by the row's name.
void PrintTo(const TitleCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("prompt", c.prompt)("ok", c.ok);
}


class TitleEditing : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleEditing, ALeftClickOnATitleOpensItsPrompt) {
  const TitleCase& c = GetParam();
  DialogScope<RecordingDialogs> dialogs;
  auto chart = ShownChart(400, 300, 75, 25, 45, 45);
  chart->SetCaption("Position GPS");
  chart->SetLeftCaption("Latitude");
  chart->SetBottomCaption("Longitude");
  Picture(*chart);  // lays the titles out
  // A copy, since the accessor returns a reference that would show the edited text after the
  // click.
  const std::string old_text = ((*chart).*(c.text))();
  const vcl::TRect r = ((*chart).*(c.rect))();
  // Queued first because the prompt is answered while the click is being handled. The cancelled
  // row carries "edited" too, which proves that the text is ignored when ok is false.
  dialogs->prompt_answers.push_back({c.ok, "edited"});
  QTest::mouseClick(chart.get(), Qt::LeftButton, {}, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  // Fatal on purpose: the lines below index the first prompt.
  ASSERT_EQ(dialogs->prompts.size(), 1u);
  EXPECT_EQ(dialogs->prompts[0].caption, "Position GPS");
  EXPECT_EQ(dialogs->prompts[0].prompt, c.prompt);
  EXPECT_EQ(dialogs->prompts[0].value, old_text);
  EXPECT_EQ(((*chart).*(c.text))(), c.ok ? "edited" : old_text);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, TitleEditing,
    ::testing::Values(
        TitleCase{"header", &TXYChart::HeaderRect, "Type chart header", &TXYChart::Caption, true},
        TitleCase{"y_title", &TXYChart::LeftCaptionRect, "Type Y axis name", &TXYChart::LeftCaption, true},
        TitleCase{"x_title", &TXYChart::BottomCaptionRect, "Type X axis name", &TXYChart::BottomCaption, true},
        TitleCase{"x_title_cancelled", &TXYChart::BottomCaptionRect, "Type X axis name",
                  &TXYChart::BottomCaption, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain test despite the shared name: TEST derives from testing::Test, not from the TitleEditing
// fixture, and has no parameter.
TEST(TitleEditing, AnEditedAxisTitleRescalesAndARightClickOpensNothing) {
  DialogScope<RecordingDialogs> dialogs;
  auto chart = ShownChart(400, 300, 75, 25, 45, 45);
  Picture(*chart);
  const vcl::TRect r = chart->BottomCaptionRect();
  const QPoint centre{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  QTest::mouseClick(chart.get(), Qt::RightButton, {}, centre);
  EXPECT_TRUE(dialogs->prompts.empty());
  // Counted after the right click, so only the edit can add to it.
  const long paints = chart->PaintCount();
  dialogs->prompt_answers.push_back({true, "Longitude"});
  QTest::mouseClick(chart.get(), Qt::LeftButton, {}, centre);
  EXPECT_EQ(chart->BottomCaption(), "Longitude");
  EXPECT_EQ(chart->PaintCount(), paints + 1);  // Rescale repainted at once
}

TEST(Cursor, CrossHairOverThePlotTextCursorOverTitles) {
  auto chart = ShownChart(400, 300, 75, 25, 45, 45);
  chart->SetCaption("Position GPS");
  Picture(*chart);
  QTest::mouseMove(chart.get(), {200, 150});
  EXPECT_EQ(chart->cursor().shape(), Qt::CrossCursor);
  const vcl::TRect h = chart->HeaderRect();
  QTest::mouseMove(chart.get(), {(h.Left + h.Right) / 2, (h.Top + h.Bottom) / 2});
  EXPECT_EQ(chart->cursor().shape(), Qt::IBeamCursor);
  const vcl::TRect l = chart->LeftCaptionRect();
  QTest::mouseMove(chart.get(), {l.Left + 1, (l.Top + l.Bottom) / 2});
  EXPECT_EQ(chart->cursor().shape(), Qt::IBeamCursor);
  // In the top right corner, outside both the plot and the titles, so the cursor must fall back
  // from the text shape.
  QTest::mouseMove(chart.get(), {390, 5});
  EXPECT_EQ(chart->cursor().shape(), Qt::ArrowCursor);
}

// The handler gets positions relative to the control, not the plot. With the plot starting at (80,
// 45), plot coordinates would have turned (5, 7) into (-75, -38) and (200, 150) into (120, 105).
TEST(Events, MouseMoveReportsClientPixelsEverywhere) {
  auto chart = ShownChart(400, 300, 80, 25, 45, 45);
  std::vector<QPoint> seen;
  chart->OnMouseMove = [&](TXYChart&, TShiftState, int x, int y) { seen.emplace_back(x, y); };
  QTest::mouseMove(chart.get(), {5, 7});
  QTest::mouseMove(chart.get(), {200, 150});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], QPoint(5, 7));
  EXPECT_EQ(seen[1], QPoint(200, 150));
}

TEST(Layout, TheSizeMessageRescales) {
  auto chart = ShownChart(400, 300, 75, 25, 45, 45);
  const long paints = chart->PaintCount();
  chart->resize(500, 320);
  QCoreApplication::processEvents();
  // The margins stay fixed and the plot takes up the change: right edge 500 - 25, bottom edge 320
  // - 45.
  EXPECT_EQ(chart->PlotRect(), (vcl::TRect{75, 45, 475, 275}));
  EXPECT_GT(chart->PaintCount(), paints);
  EXPECT_EQ(Picture(*chart).size(), QSize(500, 320));
}

TEST(Layout, AlignedChildrenStayInsideTheBorderAndOuterBevel) {
  auto chart = ShownChart(300, 200, 75, 25, 45, 45);
  chart->SetBorderStyle(bsSingle);
  // The chart is the Qt parent and deletes the button, so the raw pointer needs no cleanup.
  auto* button = new QPushButton(chart.get());
  button->setGeometry(10, 10, 60, 20);
  chart->SetChildAlign(button, alClient);
  // The border and the outer bevel take one pixel each on every side, leaving 300 - 4 by 200 - 4.
  // The geometry set above is overwritten at once.
  EXPECT_EQ(button->geometry(), QRect(2, 2, 296, 196));
  chart->resize(320, 220);
  QCoreApplication::processEvents();
  EXPECT_EQ(button->geometry(), QRect(2, 2, 316, 216));
  chart->SetBevelOuter(bvNone);
  chart->resize(300, 200);
  QCoreApplication::processEvents();
  // Without the outer bevel only the border's single pixel remains, hence 300 - 2 by 200 - 2.
  EXPECT_EQ(button->geometry(), QRect(1, 1, 298, 198));

  auto* top = new QPushButton(chart.get());
  top->resize(50, 30);
  chart->SetChildAlign(top, alTop);  // top first, the client child below it
  // A top child keeps its height of 30 but is stretched to the full inner width. The client child
  // then starts at row 1 + 30 and gets 198 - 30 rows.
  EXPECT_EQ(top->geometry(), QRect(1, 1, 298, 30));
  EXPECT_EQ(button->geometry(), QRect(1, 31, 298, 168));
  // An unaligned child keeps its place.
  auto* free_button = new QPushButton(chart.get());
  free_button->setGeometry(20, 30, 80, 22);
  chart->resize(310, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(free_button->geometry(), QRect(20, 30, 80, 22));
}

}  // namespace
