/*
 * Turns platform-style drawing settings into what Qt needs: colour values into RGB or QColor,
 * rectangle pairs into a QRegion, a font description into a QFont. Pen and font setters store a
 * setting first and then call OnChange, so a handler already sees the new value. System colours
 * are stored unresolved and looked up at each conversion, so a palette change shows in the next
 * one.
 */
#include "platform/vcl/canvas/graphics.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStringList>
#include <cmath>

namespace vcl {

namespace {

// System colours when no application palette exists yet: the platform's
// classic values.
TColor ClassicSystemColor(int index) {
  // An unlisted index comes out black; ColorToRGB relies on this for its own unlisted indices even
  // when a palette exists.
  switch (index) {
    case 5: return RGB(255, 255, 255);
    case 8: return RGB(0, 0, 0);
    case 11: return RGB(244, 247, 252);
    case 15: return RGB(240, 240, 240);
    case 16: return RGB(160, 160, 160);
    case 18: return RGB(0, 0, 0);
    case 20: return RGB(255, 255, 255);
    default: return RGB(0, 0, 0);
  }
}

}  // namespace

TColor FromQColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

TColor ColorToRGB(TColor color) {
  // The mask drops a top byte other than 0xFF, so 0x02123456 becomes 0x123456. clBtnFace,
  // 0xFF00000F, goes on with index 15.
  if (!IsSystemColor(color)) return color & 0x00FFFFFFu;
  const int index = static_cast<int>(color & 0xFF);
  if (qGuiApp == nullptr) return ClassicSystemColor(index);
  const QPalette palette = QGuiApplication::palette();
  switch (index) {
    case 5: return FromQColor(palette.color(QPalette::Active, QPalette::Base));
    case 8: return FromQColor(palette.color(QPalette::Active, QPalette::WindowText));
    case 11: return FromQColor(palette.color(QPalette::Inactive, QPalette::Midlight));
    case 15: return FromQColor(palette.color(QPalette::Active, QPalette::Button));
    case 16: return FromQColor(palette.color(QPalette::Active, QPalette::Dark));
    case 18: return FromQColor(palette.color(QPalette::Active, QPalette::ButtonText));
    case 20: return FromQColor(palette.color(QPalette::Active, QPalette::Light));
    default: return ClassicSystemColor(index);
  }
}

QColor ToQColor(TColor color) {
  const TColor c = ColorToRGB(color);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TRegion TRegion::Difference(const TRect& outer, const TRect& hole) {
  TRegion r;
  r.outer_ = outer;
  r.hole_ = hole;
  return r;
}

const QRegion& TRegion::qt() const {
  // The rectangles are set only while a region is being made, and copies carry the cache along, so
  // it never goes stale. Code that changed outer_ or hole_ later would have to clear built_.
  if (!built_) {
    region_ = QRegion(outer_.ToQRect());
    if (hole_.Width() > 0 && hole_.Height() > 0) region_ = region_.subtracted(QRegion(hole_.ToQRect()));
    built_ = true;
  }
  return region_;
}

// ------------------------------------------------------------------- pens

void TPen::SetColor(TColor c) {
  if (c == color_) return;
  color_ = c;
  Changed();
}

void TPen::SetStyle(TPenStyle s) {
  if (s == style_) return;
  style_ = s;
  Changed();
}

void TPen::SetWidth(int w) {
  // Raised before the comparison, so SetWidth(0) on a pen of width 1 counts as no change.
  if (w < 1) w = 1;
  if (w == width_) return;
  width_ = w;
  Changed();
}

void TPen::SetMode(TPenMode m) {
  if (m == mode_) return;
  mode_ = m;
  Changed();
}

void TPen::Assign(const TPen& other) {
  if (&other == this) return;
  // Compared before the copy, since afterwards the two pens would be equal. OnChange is not taken
  // over: the pen keeps its own handler.
  const bool same = color_ == other.color_ && style_ == other.style_ && width_ == other.width_ &&
                    mode_ == other.mode_;
  color_ = other.color_;
  style_ = other.style_;
  width_ = other.width_;
  mode_ = other.mode_;
  if (!same) Changed();
}

// ------------------------------------------------------------------ fonts

namespace {
constexpr int kPixelsPerInch = 96;
// The platform's MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
  // Widened so that the product cannot overflow an int. The rounding needs a positive c: 8 * 96 /
  // 72 is (768 + 36) / 72 = 11.
  const long long p = static_cast<long long>(a) * b;
  const long long q = (p >= 0 ? p + c / 2 : p - c / 2) / c;
  return static_cast<int>(q);
}
}  // namespace

TFont::TFont() : name_("MS Sans Serif"), height_(-MulDiv(8, kPixelsPerInch, 72)), color_(clWindowText) {}

// OnChange is left out, so changing the copy does not call the original's handler.
TFont::TFont(const TFont& other)
    : name_(other.name_),
      height_(other.height_),
      color_(other.color_),
      bold_(other.bold_),
      italic_(other.italic_),
      orientation_(other.orientation_) {}

// Height -11 gives (792 + 48) / 96 = 8 points again; a positive height reads as a negative size.
int TFont::Size() const { return -MulDiv(height_, 72, kPixelsPerInch); }

void TFont::SetName(const std::string& name) {
  if (name == name_) return;
  name_ = name;
  Changed();
}

void TFont::SetSize(int points) { SetHeight(-MulDiv(points, kPixelsPerInch, 72)); }

void TFont::SetHeight(int pixels) {
  if (pixels == height_) return;
  height_ = pixels;
  Changed();
}

void TFont::SetColor(TColor c) {
  if (c == color_) return;
  color_ = c;
  Changed();
}

void TFont::SetBold(bool b) {
  if (b == bold_) return;
  bold_ = b;
  Changed();
}

void TFont::SetItalic(bool i) {
  if (i == italic_) return;
  italic_ = i;
  Changed();
}

void TFont::SetOrientation(int tenths) {
  if (tenths == orientation_) return;
  orientation_ = tenths;
  Changed();
}

void TFont::Assign(const TFont& other) {
  if (&other == this) return;
  name_ = other.name_;
  height_ = other.height_;
  color_ = other.color_;
  bold_ = other.bold_;
  italic_ = other.italic_;
  orientation_ = other.orientation_;
  Changed();
}

namespace {
// The platform's bitmap sans serif is narrow: on machines without it, a
// font of the same metrics keeps the labels and captions the width the
// layouts were made for (the general fallback is much wider).
void InstallSubstitutions() {
  static const bool done = [] {
    const QStringList narrow_sans = {QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"),
                                     QStringLiteral("Arial"), QStringLiteral("Helvetica"),
                                     QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), narrow_sans);
    return true;
  }();
  (void)done;
}
}  // namespace

// Colour and orientation are not part of the result; the drawing code has to apply them itself.
QFont TFont::ToQFont() const {
  InstallSubstitutions();
  QFont f(QString::fromLatin1(name_.data(), static_cast<qsizetype>(name_.size())));
  f.setStyleHint(QFont::SansSerif);
  // A negative height is the character height; a positive one includes the
  // internal leading, which is about a fifth of it in the usual fonts.
  int pixels = height_ < 0 ? -height_ : (height_ * 4 + 2) / 5;
  // Height -11 gives 11 pixels, height 16 gives (64 + 2) / 5 = 13. Height 0 gives 0, which Qt does
  // not accept as a pixel size.
  if (pixels < 1) pixels = 1;
  f.setPixelSize(pixels);
  f.setBold(bold_);
  f.setItalic(italic_);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

}  // namespace vcl
