// The graticule's steps and labels, and the scale bar's round lengths.
#include <gtest/gtest.h>

#include "map/graticule.h"
#include "map/scale_bar.h"

namespace {

// Checks how map lines are spaced, listed and named, and how long the scale bar is. The step in
// degrees is what graticule_step returns and what graticule_values and degree_label take as an
// argument. The inputs are plain numbers in table rows, and no object is kept between calls.
TEST(Graticule, StepIsTheSmallestRoundStepFarEnoughApart) {
  struct Case {
    double pixels_per_degree, min_spacing, step;
  };
  // At 100 pixels per degree a step of 1 gives 100 pixels, enough for 90; at 89 it falls one short
  // and 2 is taken. At 1 pixel per degree the answer is 45 although its lines are just 45 pixels
  // apart.
  for (const Case& c : {Case{1, 90, 45}, Case{5, 90, 30}, Case{10, 90, 10}, Case{100, 90, 1}, Case{89, 90, 2},
                        Case{1456, 90, 0.1}, Case{1456 * 8, 90, 0.01}, Case{1e9, 90, 0.0002}}) {
    EXPECT_DOUBLE_EQ(map::graticule_step(c.pixels_per_degree, c.min_spacing), c.step) << c.pixels_per_degree;
  }
}

TEST(Graticule, ValuesAreTheMultiplesInTheRange) {
  EXPECT_EQ(map::graticule_values(4.71, 5.02, 0.1), (std::vector<double>{4.8, 4.9, 5.0}));
  EXPECT_EQ(map::graticule_values(-0.25, 0.25, 0.25), (std::vector<double>{-0.25, 0, 0.25}));
  EXPECT_TRUE(map::graticule_values(1, 0, 0.1).empty());
  EXPECT_TRUE(map::graticule_values(0, 1e9, 0.0001).empty()) << "never millions of lines";
}

TEST(Graticule, LabelsSayDegreesAndHemisphere) {
  struct Case {
    double value, step;
    bool latitude;
    const char* text;
  };
  // Longitude 190 wraps to -170 and reads 170°O, O being west. 0 and 180 carry no letter, nor does
  // -1e-12, which rounds to zero.
  for (const Case& c : {Case{45.75, 0.05, true, "45.75°N"}, Case{-12.5, 0.5, true, "12.5°S"},
                        Case{4.8, 0.1, false, "4.8°E"}, Case{-0.5, 0.5, false, "0.5°O"}, Case{0, 1, true, "0°"},
                        Case{-1e-12, 0.01, false, "0°"}, Case{190, 10, false, "170°O"}, Case{180, 10, false, "180°"},
                        Case{5.0, 0.2, true, "5°N"}}) {
    EXPECT_EQ(map::degree_label(c.value, c.step, c.latitude), c.text) << c.value;
  }
}

TEST(ScaleBar, LongestRoundLengthThatFits) {
  struct Case {
    double metres_per_pixel, max_px, metres;
    const char* text;
  };
  // 53.3 m per pixel over 150 pixels is 7995 m, so 5 km fits and 10 km would not.
  for (const Case& c : {Case{10, 150, 1000, "1 km"}, Case{10, 99, 500, "500 m"}, Case{53.3, 150, 5000, "5 km"},
                        Case{1, 150, 100, "100 m"}, Case{200, 150, 20000, "20 km"}, Case{0.01, 150, 1, "1 m"}}) {
    const map::ScaleBar b = map::scale_bar(c.metres_per_pixel, c.max_px);
    EXPECT_DOUBLE_EQ(b.metres, c.metres) << c.metres_per_pixel;
    EXPECT_EQ(b.text, c.text);
    EXPECT_NEAR(b.pixels, c.metres / c.metres_per_pixel, 1e-9);
    EXPECT_LE(b.pixels, c.max_px);
  }
  EXPECT_EQ(map::scale_bar(0.001, 150).metres, 0) << "not even a metre fits";
  EXPECT_EQ(map::scale_bar(0, 150).metres, 0);
}

}  // namespace
