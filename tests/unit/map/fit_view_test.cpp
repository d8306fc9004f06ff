// The view that holds the payload, the landing with its uncertainty, the
// launch and the station: all in view with their margin, at the largest zoom
// that does so.
#include "map/fit_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "map/map_view.h"

namespace {

using map::FitPlace;

constexpr int kMargin = 40;

// Every place, its circle included, within the view less the margin.
bool all_in_view(const std::vector<FitPlace>& places, const map::FitView& v, int zoom, int w, int h) {
  const map::MapView view(v.centre, zoom, w, h);
  for (const FitPlace& f : places) {
    const map::ScreenPoint s = view.to_screen(map::project(f.position.latitude, f.position.longitude));
    const double r = f.radius_m / map::metres_per_pixel(f.position.latitude, zoom);
    if (s.x - r < kMargin - 1e-6 || s.x + r > w - kMargin + 1e-6 || s.y - r < kMargin - 1e-6 ||
        s.y + r > h - kMargin + 1e-6)
      return false;
  }
  return true;
}

TEST(FitView, EverythingInViewAtTheLargestZoomThatHoldsIt) {
  const std::vector<FitPlace> flight = {
      {{45.75, 4.85}, 0},     // the payload
      {{45.60, 5.10}, 2500},  // the landing and its uncertainty
      {{45.74, 4.80}, 0},     // the launch
      {{45.70, 4.78}, 0},     // the station
  };
  struct Case {
    const char* what;
    std::vector<FitPlace> places;
    int w, h;
  };
  const Case cases[] = {
      {"a flight at 1366 x 768", flight, 1000, 640},
      {"a flight on a small screen", flight, 560, 380},
      {"a tall view", flight, 300, 900},
      {"across the antimeridian", {{{-16.5, 179.95}, 0}, {{-16.6, -179.9}, 800}, {{-16.4, 179.7}, 0}}, 800, 600},
      {"far apart", {{{45.7, 4.8}, 0}, {{-33.9, 151.2}, 0}}, 800, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto v = map::fit_view(c.places, c.w, c.h, kMargin, 15);
    ASSERT_TRUE(v);
    EXPECT_GE(v->centre.x, 0);
    EXPECT_LT(v->centre.x, 1);
    EXPECT_TRUE(all_in_view(c.places, *v, v->zoom, c.w, c.h)) << "zoom " << v->zoom;
    // One level closer leaves something out, whatever the centre: the extent is too large.
    if (v->zoom < 15) {
      EXPECT_FALSE(all_in_view(c.places, *v, v->zoom + 1, c.w, c.h)) << "zoom " << v->zoom;
    }
  }
}

TEST(FitView, TheUncertaintyWidensTheView) {
  const std::vector<FitPlace> sure = {{{45.75, 4.85}, 0}, {{45.70, 4.90}, 0}};
  std::vector<FitPlace> unsure = sure;
  unsure[1].radius_m = 20000;
  const auto a = map::fit_view(sure, 800, 600, kMargin, 15), b = map::fit_view(unsure, 800, 600, kMargin, 15);
  ASSERT_TRUE(a && b);
  EXPECT_LT(b->zoom, a->zoom);
  EXPECT_TRUE(all_in_view(unsure, *b, b->zoom, 800, 600));
}

TEST(FitView, OnePlaceAtTheHighestZoomAndNothingForNoPlace) {
  const auto one = map::fit_view({{{45.75, 4.85}, 0}}, 800, 600, kMargin, 13);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->zoom, 13);
  EXPECT_NEAR(map::unproject(one->centre).latitude, 45.75, 1e-9);
  EXPECT_NEAR(map::unproject(one->centre).longitude, 4.85, 1e-9);
  EXPECT_FALSE(map::fit_view({}, 800, 600, kMargin, 13));
  EXPECT_FALSE(map::fit_view({{{45.75, 4.85}, 0}, {{std::nan(""), 4.85}, 0}}, 800, 600, kMargin, 13));
  // A view narrower than its margins still gets a zoom, and the whole world at worst.
  const auto tiny = map::fit_view({{{80, -170}, 0}, {{-80, 170}, 0}}, 50, 50, kMargin, 13);
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->zoom, map::MapView::kMinZoom);
}

}  // namespace
