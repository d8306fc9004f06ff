#pragma once
// The scale bar: the longest round length (1, 2 or 5 times a power of ten
// metres) that fits in the room given, its length in pixels and its text.
#include <string>

namespace map {

struct ScaleBar {
  double metres = 0;
  double pixels = 0;
  std::string text;  // "500 m", "2 km", "20 km"
};

// Nothing useful (metres 0) when not even a metre fits.
ScaleBar scale_bar(double metres_per_pixel, double max_pixels);

}  // namespace map
