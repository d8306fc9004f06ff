#pragma once
// What the map tests share: a map of 1000 x 700 pixels, its picture once the
// tiles of its view are read, the pixels of one colour, and Web Mercator
// worked out here on its own (the tests check the control against it).
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "mapview/carte.h"

namespace vorn::testing {

// The map's picture after its view's tiles are read (or `timeout_ms`
// passed: a bound that only a hang reaches).
QImage grab_loaded(TCarte& carte, int timeout_ms = 240000);

struct Pixel {
  int x, y;
};
std::vector<Pixel> pixels_of(const QImage& image, QRgb colour);
// The centre of the pixels of a colour; nothing when there is none.
std::optional<QPointF> centroid(const QImage& image, QRgb colour);

// World pixels of a position at a zoom, from the textbook formulas.
inline QPointF mercator_pixels(double lat, double lon, int zoom) {
  const double w = 256.0 * std::pow(2.0, zoom);
  const double phi = lat * std::numbers::pi / 180;
  return {(lon + 180) / 360 * w, (1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / std::numbers::pi) / 2 * w};
}

}  // namespace vorn::testing
