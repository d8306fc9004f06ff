// The mouse on the map: the wheel zooms around the pointer, a drag pans,
// either stops following the payload, and "Suivre" brings it back in view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include "map_grab.h"

namespace vorn::testing {
namespace {

void wheel(TCarte& c, QPointF at, int notches) {
  QWheelEvent e(at, c.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(&c, &e);
}

void drag(TCarte& c, QPointF from, QPointF to) {
  QMouseEvent press(QEvent::MouseButtonPress, from, c.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&c, &press);
  const QPointF mid = (from + to) / 2;
  for (QPointF p : {mid, to}) {
    QMouseEvent move(QEvent::MouseMove, p, c.mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&c, &move);
  }
  QMouseEvent release(QEvent::MouseButtonRelease, to, c.mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&c, &release);
}

TEST(MapView, WheelZoomsAroundThePointerAndDragPansAndBothStopFollowing) {
  TCarte carte;
  carte.resize(1000, 700);
  carte.ajouter_point_gga(45.75, 4.85);
  EXPECT_TRUE(carte.suivi());
  EXPECT_EQ(carte.vue().zoom(), TCarte::kZoomSuivi) << "the first position sets the view";

  const QPointF pointer(200, 150);
  const map::WorldPoint under = carte.vue().to_world(pointer.x(), pointer.y());
  wheel(carte, pointer, 2);
  EXPECT_EQ(carte.vue().zoom(), TCarte::kZoomSuivi + 2);
  const map::ScreenPoint after = carte.vue().to_screen(under);
  EXPECT_NEAR(after.x, pointer.x(), 1.0);
  EXPECT_NEAR(after.y, pointer.y(), 1.0);
  EXPECT_FALSE(carte.suivi());

  // New fixes leave the view as it is until "Suivre".
  const map::LatLon centre = carte.centre();
  carte.ajouter_point_gga(45.80, 4.95);
  EXPECT_NEAR(carte.centre().latitude, centre.latitude, 1e-9);
  carte.suivre();
  EXPECT_TRUE(carte.suivi());
  // Following keeps the last position and the launch (the first fix) in view, centred between them.
  EXPECT_NEAR(carte.centre().latitude, (45.75 + 45.80) / 2, 1e-3);
  EXPECT_NEAR(carte.centre().longitude, (4.85 + 4.95) / 2, 1e-4);
  for (const map::FitPlace& f : carte.lieux_a_voir()) {
    const map::ScreenPoint s = carte.vue().to_screen(map::project(f.position.latitude, f.position.longitude));
    EXPECT_TRUE(s.x >= 0 && s.x <= 1000 && s.y >= 0 && s.y <= 700) << f.position.latitude;
  }

  // A drag carries the map with the pointer.
  const map::WorldPoint grabbed = carte.vue().to_world(600, 400);
  drag(carte, QPointF(600, 400), QPointF(450, 480));
  const map::ScreenPoint moved = carte.vue().to_screen(grabbed);
  EXPECT_NEAR(moved.x, 450, 1.0);
  EXPECT_NEAR(moved.y, 480, 1.0);
  EXPECT_FALSE(carte.suivi());

  // A new connection or replay empties the map, and the view stays.
  carte.vider();
  EXPECT_EQ(carte.trace_gga().size(), 0u);
  EXPECT_FALSE(carte.derniere_position());
}

}  // namespace
}  // namespace vorn::testing
