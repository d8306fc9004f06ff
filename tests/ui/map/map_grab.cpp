/*
 * Paints the map until no tile is pending, then turns its picture into pixel lists and centres by
 * exact colour match.
 */
#include "map_grab.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace vorn::testing {

QImage grab_loaded(TCarte& carte, int timeout_ms) {
  QElapsedTimer t;
  t.start();
  carte.grab();  // the first paint asks for the view's tiles
  // A timeout is no error here: the loop just ends and the picture is taken as it stands.
  while (carte.tuiles_en_attente() && t.elapsed() < timeout_ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
    carte.grab();
  }
  QCoreApplication::processEvents();
  return carte.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

std::vector<Pixel> pixels_of(const QImage& image, QRgb colour) {
  std::vector<Pixel> out;
  for (int y = 0; y < image.height(); ++y) {
    // The cast needs 32-bit pixels, which grab_loaded's RGB32 conversion gives; alpha is masked
    // off below.
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (colour & 0xFFFFFF)) out.push_back({x, y});
  }
  return out;
}

// Columns 499 and 500 average 499.5, so x comes out as 500.0.
std::optional<QPointF> centroid(const QImage& image, QRgb colour) {
  const auto px = pixels_of(image, colour);
  if (px.empty()) return std::nullopt;
  double sx = 0, sy = 0;
  for (const Pixel& p : px) sx += p.x, sy += p.y;
  // Pixel (x, y) covers [x, x + 1): its centre is half a pixel further.
  return QPointF(sx / double(px.size()) + 0.5, sy / double(px.size()) + 0.5);
}

}  // namespace vorn::testing
