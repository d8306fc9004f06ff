#include "qr/qr_code.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace vorn::qr {

namespace {
constexpr int max_side_px = 16384;
}

QImage qr_code_image(const QByteArray& text, int module_px, int border_modules) {
  if (text.isEmpty() || module_px <= 0 || border_modules < 0) return {};
  // Version 0: the library picks the smallest version that holds the bytes.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.constData()), 0,
                        QR_ECLEVEL_M),
      &QRcode_free);
  if (!code) return {};
  // In 64 bits: a large module size or a large border must not wrap.
  const long long modules = code->width + 2LL * border_modules;
  const long long side = modules * module_px;
  if (side > max_side_px) return {};

  QImage image(static_cast<int>(side), static_cast<int>(side), QImage::Format_Grayscale8);
  image.fill(255);
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      // The low bit of each byte is the module's colour: 1 is dark.
      if ((code->data[y * code->width + x] & 1) == 0) continue;
      const int left = (x + border_modules) * module_px;
      const int top = (y + border_modules) * module_px;
      for (int row = top; row < top + module_px; ++row) {
        uchar* line = image.scanLine(row);
        std::fill(line + left, line + left + module_px, uchar{0});
      }
    }
  }
  return image;
}

}  // namespace vorn::qr
