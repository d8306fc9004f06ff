// The window as the operator first sees it.
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "app/display_dump.h"
#include "station_fixture.h"

namespace vorn::testing {
namespace {

using LayoutTest = StationTest;

TEST_F(LayoutTest, FitsALaptopScreen) {
  TForm1& f = form();
  QSize min = f.minimumSizeHint();
  EXPECT_LE(min.width(), 1366);
  EXPECT_LE(min.height(), 740) << "the bottom of the window would be cut off";
}

}  // namespace
}  // namespace vorn::testing
