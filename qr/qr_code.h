#pragma once
// A QR code drawn as an image, for a phone's camera: a geo: URI that opens the
// phone's navigation app, an address of the web view.
#include <QByteArray>
#include <QImage>

namespace vorn::qr {

// The QR code of TEXT (bytes, encoded as they are; error correction level M,
// the smallest version that holds them), each module MODULE_PX pixels square,
// dark on white, with a white quiet zone of BORDER_MODULES modules on every
// side (four is what readers expect). An empty QImage when TEXT is empty or
// longer than a QR code holds, when MODULE_PX is not positive, BORDER_MODULES
// negative, or the image would be larger than 16384 pixels a side.
// Readers guess the character set of bytes beyond ASCII (zbarimg reads UTF-8
// as Shift JIS): what is drawn for a phone is ASCII, as a URI is.
QImage qr_code_image(const QByteArray& text, int module_px, int border_modules = 4);

}  // namespace vorn::qr
