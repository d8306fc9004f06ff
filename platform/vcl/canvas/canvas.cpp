/*
 * Draws on a QImage in two ways: text and wide lines go through a QPainter, while fills, one-pixel
 * lines and image copies write the pixels directly. Begin opens the painter when first needed and
 * leaves it open for the next call; code that touches pixels must call Release first to end it.
 * The clip is kept in the canvas, not just in the painter, so that both ways obey it and a new
 * painter gets it again. Text is measured without a device, through a cache shared by all
 * canvases.
 */
#include <vector>

#include "platform/vcl/canvas/canvas.h"

#include <QFontMetrics>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vcl {

namespace {

QString Latin1(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// On/off runs of the pen styles, in pixels, as the platform draws its
// one-pixel styled lines.
struct DashPattern {
  // The runs alternate between on and off, starting with on, and period is their sum: 9 + 6 + 3 +
  // 6 = 24 for dash-dot. A count of 0 stands for an unbroken line.
  const int* runs = nullptr;
  int count = 0;
  int period = 0;
};

constexpr int kDash[] = {18, 6};
constexpr int kDot[] = {3, 3};
constexpr int kDashDot[] = {9, 6, 3, 6};
constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};

DashPattern PatternOf(TPenStyle style) {
  switch (style) {
    case psDash: return {kDash, 2, 24};
    case psDot: return {kDot, 2, 6};
    case psDashDot: return {kDashDot, 4, 24};
    case psDashDotDot: return {kDashDotDot, 6, 24};
    default: return {};
  }
}

bool PatternOn(const DashPattern& p, int phase) {
  if (p.count == 0) return true;
  // Phase 40 of dash-dot is 16 within the period; taking off 9 and 6 leaves 1, which falls in the
  // third run (index 2, even), so the pixel is on.
  int t = phase % p.period;
  for (int i = 0; i < p.count; ++i) {
    if (t < p.runs[i]) return (i % 2) == 0;
    t -= p.runs[i];
  }
  return true;
}

}  // namespace

// Writes pixels of one colour into an RGB32 image in one of the pen modes,
// inside a set of clip rectangles.
class PixelWriter {
 public:
  // The image must have 4 bytes a pixel. It and the clip list must outlive the writer, which keeps
  // a pointer into the one and a reference to the other.
  PixelWriter(QImage& image, const std::vector<QRect>& clips, QRgb color, TPenMode mode)
      : bits_(reinterpret_cast<QRgb*>(image.bits())),
        stride_(static_cast<int>(image.bytesPerLine() / 4)),
        clips_(clips),
        color_(color & 0x00FFFFFFu),
        mode_(mode) {
    for (const QRect& r : clips_) bounds_ |= r;
  }

  const QRect& bounds() const { return bounds_; }

  void Plot(int x, int y) {
    // The bounding box quickly rejects most far pixels; a pixel inside it may still lie between
    // the rectangles, hence the loop.
    if (!bounds_.contains(x, y)) return;
    for (const QRect& r : clips_) {
      if (r.contains(x, y)) {
        // Stops at the first rectangle that holds the pixel, so that it is written once; a second
        // xor would undo the first.
        Put(bits_[static_cast<std::ptrdiff_t>(y) * stride_ + x]);
        return;
      }
    }
  }

  // Pixels x0 .. x1 - 1 of row y.
  void Span(int x0, int x1, int y) {
    // Every rectangle is visited, as a row may cross several. The rectangles of a region do not
    // overlap, so no pixel is written twice.
    for (const QRect& r : clips_) {
      if (y < r.top() || y > r.bottom()) continue;
      const int a = std::max(x0, r.left());
      // right() is the last column inside, hence the + 1: a clip of columns 0 to 9 cuts x1 = 20 to
      // 10.
      const int b = std::min(x1, r.right() + 1);
      QRgb* row = bits_ + static_cast<std::ptrdiff_t>(y) * stride_;
      for (int x = a; x < b; ++x) Put(row[x]);
    }
  }

 private:
  // The xor modes work on the 24 colour bits and set the top byte to 0xFF. Drawing the same pixel
  // twice restores it: 0x00FF00 xor 0x0000FF gives 0x00FFFF, and once more gives 0x00FF00.
  void Put(QRgb& d) const {
    switch (mode_) {
      case pmCopy: d = 0xFF000000u | color_; break;
      case pmXor: d = 0xFF000000u | ((d ^ color_) & 0x00FFFFFFu); break;
      case pmNotXor: d = 0xFF000000u | (~(d ^ color_) & 0x00FFFFFFu); break;
    }
  }

  QRgb* bits_;
  int stride_;
  const std::vector<QRect>& clips_;
  QRect bounds_;
  QRgb color_;
  TPenMode mode_;
};

// ---------------------------------------------------------------- TBitmap

TBitmap::TBitmap(int width, int height)
    : image_(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32),
      canvas_(std::make_unique<TCanvas>(&image_)) {
  // A new bitmap is white. Sizes below 1 were raised to 1 above, since a QImage without area is
  // null and nothing could be drawn on it.
  image_.fill(0xFFFFFFFFu);
}

// The canvas goes first, so that its painter ends while the image still exists.
TBitmap::~TBitmap() { canvas_.reset(); }

// ---------------------------------------------------------------- TCanvas

TCanvas::~TCanvas() { Release(); }

void TCanvas::SetDevice(QImage* device) {
  // The painter has to end on the old image before the pointer changes. The clip belonged to that
  // image and is dropped with it.
  Release();
  device_ = device;
  clipped_ = false;
  clip_ = QRegion();
}

void TCanvas::Release() {
  if (painter_.isActive()) painter_.end();
}

// Gives null without a usable device. The painter may be new or still open from an earlier call,
// so callers set the pen, font and mode they need themselves.
QPainter* TCanvas::Begin() {
  if (device_ == nullptr || device_->isNull()) return nullptr;
  if (!painter_.isActive()) {
    painter_.begin(device_);
    if (clipped_) painter_.setClipRegion(clip_);
  }
  return &painter_;
}

void TCanvas::SetClipRect(const TRect& r) { SetClipRegion(TRegion(r)); }

void TCanvas::SetClipRegion(const TRegion& region) {
  // The flag is kept apart from the region because an empty region means that nothing is drawn,
  // while no clip means that everything is.
  clipped_ = true;
  clip_ = region.qt();
  if (painter_.isActive()) painter_.setClipRegion(clip_);
}

void TCanvas::RemoveClip() {
  clipped_ = false;
  clip_ = QRegion();
  if (painter_.isActive()) painter_.setClipping(false);
}

namespace {

// The clip rectangles inside the image.
std::vector<QRect> ClipRects(const QImage& image, bool clipped, const QRegion& clip) {
  const QRect all = image.rect();
  std::vector<QRect> rects;
  if (!clipped) {
    rects.push_back(all);
    return rects;
  }
  for (const QRect& r : clip) {
    // Cutting to the image is what lets PixelWriter index its memory without a check of its own.
    // An empty result tells the callers that there is nothing to draw.
    const QRect i = r.intersected(all);
    if (!i.isEmpty()) rects.push_back(i);
  }
  return rects;
}

}  // namespace

void TCanvas::ApplyPen(QPainter& p) const {
  QPen qpen(ToQColor(pen_.Color()));
  qpen.setWidth(pen_.Width());
  qpen.setCapStyle(Qt::FlatCap);
  switch (pen_.Style()) {
    case psSolid: qpen.setStyle(Qt::SolidLine); break;
    case psDash: qpen.setStyle(Qt::DashLine); break;
    case psDot: qpen.setStyle(Qt::DotLine); break;
    case psDashDot: qpen.setStyle(Qt::DashDotLine); break;
    case psDashDotDot: qpen.setStyle(Qt::DashDotDotLine); break;
    case psClear: qpen.setStyle(Qt::NoPen); break;
  }
  p.setPen(qpen);
  switch (pen_.Mode()) {
    case pmCopy: p.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    case pmXor: p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case pmNotXor: p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
  }
}

void TCanvas::MoveTo(int x, int y) { pen_pos_ = {x, y}; }

// The end pixel is left for the next line to set, so chained one-pixel calls set each joint once.
// The style pattern starts afresh at each call; Polyline carries it across segments.
void TCanvas::LineTo(int x, int y) {
  const TPoint pts[2] = {pen_pos_, {x, y}};
  Polyline(pts, 2);
}

void TCanvas::Polyline(const TPoint* points, std::size_t count) {
  if (count == 0) return;
  // The pen position moves even when nothing is drawn, for example with a clear pen or no device.
  pen_pos_ = points[count - 1];
  if (count < 2 || device_ == nullptr || device_->isNull() || pen_.Style() == psClear) return;

  if (pen_.Width() > 1) {
    // Wide pens: Qt's stroker (the end pixels may differ by one).
    QPainter* p = Begin();
    ApplyPen(*p);
    std::vector<QPoint> q(count);
    for (std::size_t i = 0; i < count; ++i) q[i] = QPoint(points[i].x, points[i].y);
    p->drawPolyline(q.data(), static_cast<int>(q.size()));
    // The painter stays open, so the xor mode must not be left behind for its next user.
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return;
  }

  // One-pixel pens: our own stepping, so that every segment sets its first
  // pixel and not its last, whatever its direction, and the style pattern
  // runs on along the whole polyline.
  Release();
  const std::vector<QRect> clips = ClipRects(*device_, clipped_, clip_);
  if (clips.empty()) return;
  PixelWriter out(*device_, clips, ToQColor(pen_.Color()).rgb(), pen_.Mode());
  const QRect& bounds = out.bounds();
  const DashPattern pattern = PatternOf(pen_.Style());
  int phase = 0;

  for (std::size_t i = 0; i + 1 < count; ++i) {
    const int x0 = points[i].x, y0 = points[i].y;
    const int x1 = points[i + 1].x, y1 = points[i + 1].y;
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    // The longer side gives the number of pixels, one for each step along it; a segment of no
    // length sets none.
    const int steps = std::max(dx, dy);
    if (steps == 0) continue;
    // A segment wholly outside the clip only moves the pattern on.
    if (std::max(x0, x1) < bounds.left() || std::min(x0, x1) > bounds.right() ||
        std::max(y0, y1) < bounds.top() || std::min(y0, y1) > bounds.bottom()) {
      phase += steps;
      continue;
    }
    if (dy == 0 && pattern.count == 0) {  // solid horizontal run
      // Both directions keep the first pixel and drop the last. From x = 10 to 4 the call below
      // fills 5 to 10, leaving 4 to the next segment.
      if (x1 > x0) out.Span(x0, x1, y0);
      else out.Span(x1 + 1, x0 + 1, y0);
      continue;
    }
    const int sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
    int x = x0, y = y0;
    if (dx >= dy) {
      // Integer error stepping: err tells when the shorter side is due a step. From (0,0) to (4,2)
      // it starts at 0 and sets (0,0), (1,0), (2,1) and (3,1), stopping before (4,2). Clipped
      // pixels are stepped through too, so the clip changes neither the slope nor the pattern.
      int err = 2 * dy - dx;
      for (int s = 0; s < steps; ++s, ++phase) {
        if (PatternOn(pattern, phase)) out.Plot(x, y);
        if (err > 0) { y += sy; err -= 2 * dx; }
        err += 2 * dy;
        x += sx;
      }
    } else {
      // The same stepping with the axes swapped, for segments steeper than 45 degrees.
      int err = 2 * dx - dy;
      for (int s = 0; s < steps; ++s, ++phase) {
        if (PatternOn(pattern, phase)) out.Plot(x, y);
        if (err > 0) { x += sx; err -= 2 * dy; }
        err += 2 * dx;
        y += sy;
      }
    }
  }
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 == x1 || y2 == y1 || device_ == nullptr) return;
  if (brush_.Style() == bsSolid) {
    // The fill leaves out the outline's pixels, so an xor pen combines with what was there before
    // and not with the brush colour.
    const int d = pen_.Style() == psClear ? 0 : 1;
    FillRect({x1 + d, y1 + d, x2 - d, y2 - d});
  }
  if (pen_.Style() == psClear) return;
  const int r = x2 - 1, b = y2 - 1;
  if (r == x1 || b == y1) {  // one row or one column: each pixel once
    // The end lies one pixel further because Polyline drops the last one: x1 = 3, x2 = 8 on a
    // single row draws to 8 and sets 3 to 7. A ring would run back over the same pixels, which an
    // xor pen would undo.
    const TPoint line[2] = {{x1, y1}, {r == x1 ? x1 : r + 1, b == y1 ? y1 : b + 1}};
    Polyline(line, 2);
    return;
  }
  // Each side leaves its last pixel to the next, so a one-pixel pen sets each corner once and the
  // pattern runs on around the ring.
  const TPoint ring[5] = {{x1, y1}, {r, y1}, {r, b}, {x1, b}, {x1, y1}};
  Polyline(ring, 5);
}

// Right and Bottom lie outside the filled area, and an empty or inverted rectangle draws nothing.
// The brush colour is copied whatever the pen mode or brush style; Rectangle tests the style
// itself.
void TCanvas::FillRect(const TRect& r) {
  if (device_ == nullptr || device_->isNull() || r.Right <= r.Left || r.Bottom <= r.Top) return;
  Release();
  const std::vector<QRect> clips = ClipRects(*device_, clipped_, clip_);
  if (clips.empty()) return;
  PixelWriter out(*device_, clips, ToQColor(brush_.Color()).rgb(), pmCopy);
  // Limiting the rows here spares a tall rectangle the rows outside the clip; Span cuts the
  // columns.
  const int top = std::max(r.Top, out.bounds().top());
  const int bottom = std::min(r.Bottom, out.bounds().bottom() + 1);
  for (int y = top; y < bottom; ++y) out.Span(r.Left, r.Right, y);
}

void TCanvas::FrameRect(const TRect& r) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  FillRect({r.Left, r.Top, r.Right, r.Top + 1});
  FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom});
  // The side columns skip the rows already filled above. For a height of 1 or 2 they come out
  // empty and FillRect ignores them.
  FillRect({r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1});
  FillRect({r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1});
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  QPainter* p = Begin();
  if (p == nullptr) return;
  const QFont qfont = font_.ToQFont();
  const QFontMetrics fm(qfont);
  const QString s = Latin1(text);
  p->save();
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->setFont(qfont);
  // The origin moves to (x, y) before the rotation, so the text turns about its top left corner.
  p->translate(x, y);
  // The orientation is in tenths of a degree, counter-clockwise, whereas QPainter turns clockwise:
  // 900 becomes -90 and the text reads upwards.
  if (font_.Orientation() != 0) p->rotate(-font_.Orientation() / 10.0);
  if (brush_.Style() == bsSolid) {
    p->fillRect(QRect(0, 0, fm.horizontalAdvance(s), fm.height()), ToQColor(brush_.Color()));
  }
  p->setPen(ToQColor(font_.Color()));
  // drawText expects the baseline; moving down by the ascent puts the top of the text at the
  // origin.
  p->drawText(0, fm.ascent(), s);
  p->restore();
  pen_pos_ = {x + fm.horizontalAdvance(s), y};
}

namespace {

// Building a font and its metrics costs far more than measuring a text with
// them, and shaping a text costs more than looking its width up: a chart
// measures its axis labels at every rescale, mostly the same few texts. The
// metrics of the fonts in use are kept, keyed by what the font is made of,
// with the widths of the texts last measured in each.
struct FontEntry {
  std::string name;
  int height;
  bool bold;
  bool italic;
  QFontMetrics metrics;
  std::vector<std::pair<std::string, int>> widths;  // most recent last
};

// The reference holds only until the next call, which may add or remove an entry and so move the
// others. The cache is static and has no lock, so measuring has to stay on one thread.
FontEntry& EntryOf(const TFont& font) {
  static std::vector<FontEntry> cache;
  for (FontEntry& e : cache)
    if (e.height == font.Height() && e.bold == font.Bold() && e.italic == font.Italic() && e.name == font.Name())
      return e;
  // The entry added first goes, even if it was used recently.
  if (cache.size() >= 16) cache.erase(cache.begin());
  cache.push_back(FontEntry{font.Name(), font.Height(), font.Bold(), font.Italic(), QFontMetrics(font.ToQFont()), {}});
  return cache.back();
}

}  // namespace

int TextWidthIn(const TFont& font, const std::string& text) {
  FontEntry& e = EntryOf(font);
  // Searches the newest texts first. A hit does not move its entry, so at 32 texts the one
  // measured longest ago is dropped.
  for (auto it = e.widths.rbegin(); it != e.widths.rend(); ++it)
    if (it->first == text) return it->second;
  const int w = e.metrics.horizontalAdvance(Latin1(text));
  if (e.widths.size() >= 32) e.widths.erase(e.widths.begin());
  e.widths.emplace_back(text, w);
  return w;
}

// The height is that of the font, the same for any text.
int TextHeightIn(const TFont& font, const std::string& text) { return EntryOf(font).metrics.height(); }

int TCanvas::TextWidth(const std::string& text) const { return TextWidthIn(font_, text); }

int TCanvas::TextHeight(const std::string& text) const { return TextHeightIn(font_, text); }

void TCanvas::CopyRect(const TRect& dest, const QImage& source, const TRect& src) {
  if (device_ == nullptr || device_->isNull() || source.isNull()) return;
  Release();
  const std::vector<QRect> clips = ClipRects(*device_, clipped_, clip_);
  // Nothing is scaled: the smaller of the two sizes is copied, from the top left corner of each
  // rectangle.
  const int w = std::min(dest.Width(), src.Width());
  const int h = std::min(dest.Height(), src.Height());
  // An image already in the right format is shared, not copied. Should it be the device's own
  // image, the first scanLine below detaches the device, so reading goes on from the old pixels
  // and overlapping areas copy correctly.
  const QImage converted =
      source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
  for (const QRect& c : clips) {
    for (int row = 0; row < h; ++row) {
      const int dy = dest.Top + row, sy = src.Top + row;
      if (dy < c.top() || dy > c.bottom() || sy < 0 || sy >= converted.height()) continue;
      int dx0 = std::max(dest.Left, c.left());
      int dx1 = std::min(dest.Left + w, c.right() + 1);
      // The source column follows the clipped start: with dest.Left 10, a clip from 14 and
      // src.Left 0, copying starts at source column 4.
      int sx0 = src.Left + (dx0 - dest.Left);
      // A source start left of the image moves the destination along: -3 with dx0 = 10 becomes
      // source column 0 and destination column 13.
      if (sx0 < 0) { dx0 -= sx0; sx0 = 0; }
      // Stops at the source's last column. That can leave nothing to copy, so the test below must
      // precede the memcpy, whose length would otherwise turn negative.
      dx1 = std::min(dx1, dx0 + (converted.width() - sx0));
      if (dx1 <= dx0) continue;
      const QRgb* from = reinterpret_cast<const QRgb*>(converted.constScanLine(sy)) + sx0;
      QRgb* to = reinterpret_cast<QRgb*>(device_->scanLine(dy)) + dx0;
      std::memcpy(to, from, static_cast<std::size_t>(dx1 - dx0) * sizeof(QRgb));
    }
  }
}

}  // namespace vcl
