/*
 * Picks a round ground length for the room available and derives its pixel width and label from
 * it.
 */
#include "map/scale_bar.h"

#include <cmath>

namespace map {

ScaleBar scale_bar(double metres_per_pixel, double max_pixels) {
  ScaleBar bar;
  if (!(metres_per_pixel > 0) || !(max_pixels > 0) || !std::isfinite(metres_per_pixel)) return bar;
  const double room = metres_per_pixel * max_pixels;  // metres that fit
  if (room < 1) return bar;
  const double power = std::pow(10.0, std::floor(std::log10(room)));
  // Tried from the longest down: room for 3400 m gives a power of 1000, 5000 is too long, and 2000
  // is taken.
  for (double m : {5.0, 2.0, 1.0})
    if (m * power <= room * (1 + 1e-12)) {
      bar.metres = m * power;
      break;
    }
  bar.pixels = bar.metres / metres_per_pixel;
  const double km = bar.metres / 1000;
  bar.text = bar.metres < 1000 ? std::to_string(long(std::lround(bar.metres))) + " m"
                               : std::to_string(long(std::lround(km))) + " km";
  return bar;
}

}  // namespace map
