// The window as the operator first sees it: on a laptop's screen and on a
// 1024 x 600 netbook screen, whatever page is in front, nothing is cut off
// and nothing overlaps.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>

#include "app/display_dump.h"
#include "platform/vcl/widgets/repaint.h"
#include "station_fixture.h"
#include "tests/support/case_print.h"

namespace vorn::testing {
namespace {

using LayoutTest = StationTest;

void settle() {
  vcl::flush_all();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

QRect in_window(const TForm1& f, const QWidget* w) { return {w->mapTo(&f, QPoint(0, 0)), w->size()}; }

std::string shown(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

// The parts of the window that must all be in reach, none over another.
void expect_whole(TForm1& f, const QSize& screen, const std::string& why) {
  EXPECT_EQ(f.width(), screen.width()) << why << ": the window left its size";
  EXPECT_EQ(f.height(), screen.height()) << why << ": the window left its size";
  const QRect window(QPoint(0, 0), screen);
  const std::vector<std::pair<const char*, QWidget*>> parts = {
      {"GroupBox_mesures", f.GroupBox_mesures->widget()},
      {"PageControl1", f.PageControl1->widget()},
      {"Memo_RX", f.Memo_RX->widget()},
      {"Button_start", f.Button_start->widget()},
      {"Button_ouverture_port_serie", f.Button_ouverture_port_serie->widget()},
      {"StatusBar", f.StatusBar->bar()}};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const QRect r = in_window(f, parts[i].second);
    EXPECT_TRUE(window.contains(r)) << why << ": " << parts[i].first << " at " << shown(r);
    EXPECT_GT(r.height(), 10) << why << ": " << parts[i].first;
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_FALSE(r.intersects(in_window(f, parts[j].second)))
          << why << ": " << parts[i].first << " over " << parts[j].first;
  }
  EXPECT_GE(f.Memo_RX->widget()->height(), 70) << why << ": at least four rows of received lines";
}

TEST_F(LayoutTest, FitsALaptopScreen) {
  TForm1& f = form();
  QSize min = f.minimumSizeHint();
  EXPECT_LE(min.width(), 1366);
  EXPECT_LE(min.height(), 740) << "the bottom of the window would be cut off";
}

struct ScreenCase {
  const char* name;
  int width;
  int height;
};
void PrintTo(const ScreenCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("width", c.width)("height", c.height);
}


class ScreenSizeTest : public LayoutTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenSizeTest, EveryPageFitsTheScreen) {
  const ScreenCase& c = GetParam();
  const QSize screen(c.width, c.height);
  TForm1& f = form();
  f.resize(screen);
  f.show();
  for (vcl::TTabSheet* page : f.pages) {
    f.PageControl1->SetActivePage(page);
    settle();
    expect_whole(f, screen, "page " + page->Caption());
  }
  // The two pages of labels and buttons need no scrolling either: the
  // command page is the one the window opens on.
  for (vcl::TTabSheet* page : {f.TabSheet24, f.TabSheet17}) {
    f.PageControl1->SetActivePage(page);
    settle();
    auto* area = page->client()->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0) << page->Caption() << " is cut off at the bottom";
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << page->Caption() << " is cut off on the right";
  }
  // Every control of the command page is inside the page.
  f.PageControl1->SetActivePage(f.TabSheet24);
  settle();
  const QRect page(QPoint(0, 0), f.TabSheet24->client()->size());
  for (vcl::TButton* b : f.all_buttons) {
    if (!f.TabSheet24->client()->isAncestorOf(b->widget())) continue;
    const QRect r(b->widget()->mapTo(f.TabSheet24->client(), QPoint(0, 0)), b->widget()->size());
    EXPECT_TRUE(page.contains(r)) << b->Name() << " at " << shown(r);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenSizeTest,
                         ::testing::Values(ScreenCase{"Laptop1366x768", 1366, 768},
                                           ScreenCase{"Netbook1024x600", 1024, 600}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutTest, TheWindowTakesTheScreensAreaBeforeStartUpShowsAnything) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  QSize at_message;
  dialogs->on_message = [&](const vcl::ScriptedDialogs::Message&) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TForm1*>(w) != nullptr) at_message = w->size();  // the window being made
  };
  form();  // no Equation.txt: the warning box
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(at_message.width(), screen->availableGeometry().width());
  EXPECT_EQ(at_message.height(), screen->availableGeometry().height());
}

// A message box at start-up runs its own event loop while the window is not
// shown yet: the window must still open no larger than its screen.
TEST_F(LayoutTest, AStartUpMessageBoxLeavesTheWindowTheScreensSize) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  dialogs->on_message = [](const vcl::ScriptedDialogs::Message&) {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  };
  TForm1& f = form();
  ASSERT_EQ(dialogs->messages.size(), 1u);
  f.show();
  settle();
  expect_whole(f, screen->availableGeometry().size(), "after the warning box");
}

}  // namespace
}  // namespace vorn::testing
