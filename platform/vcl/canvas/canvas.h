#pragma once
// A canvas draws with its pen, brush and font on one drawing surface at a
// time: a control's picture or an off-screen image. The surface can be
// changed while the canvas lives; the pen, brush and font stay, the clip
// region belongs to the surface and is removed with it.
//
// Lines follow the platform's line semantics: a line includes its first
// pixel and excludes its last one, so a polyline of n points sets the pixels
// of n - 1 segments and a polyline of one point sets nothing.
#include <QImage>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/canvas/graphics.h"

namespace vcl {

// An off-screen image with a canvas of its own.
class TBitmap {
 public:
  TBitmap(int width, int height);
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;
  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  class TCanvas& Canvas() { return *canvas_; }
  QImage& image() { return image_; }
  const QImage& image() const { return image_; }

 private:
  QImage image_;
  std::unique_ptr<class TCanvas> canvas_;
};

class TCanvas {
 public:
  TCanvas() = default;
  explicit TCanvas(QImage* device) : device_(device) {}
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The drawing surface (not owned); null draws nothing. Changing it ends
  // the drawing on the old one and removes the clip region.
  QImage* Device() const { return device_; }
  void SetDevice(QImage* device);
  // Ends the drawing on the surface so that it can be read or resized;
  // the next drawing call starts again.
  void Release();

  TPen& Pen() { return pen_; }
  TBrush& Brush() { return brush_; }
  TFont& Font() { return font_; }

  // Clip region: only pixels inside it change. None means the whole surface.
  void SetClipRect(const TRect& r);
  void SetClipRegion(const TRegion& region);
  void RemoveClip();

  // Pen position and lines (first pixel in, last pixel out).
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  TPoint PenPos() const { return pen_pos_; }
  void Polyline(const TPoint* points, std::size_t count);
  void Polyline(const std::vector<TPoint>& points) { Polyline(points.data(), points.size()); }

  // The outline with the pen and the inside with the brush, of the pixels
  // from (x1, y1) to (x2 - 1, y2 - 1) (corners in any order).
  void Rectangle(int x1, int y1, int x2, int y2);
  // Fills r with the brush colour.
  void FillRect(const TRect& r);
  // A one-pixel frame along the edges of r in the brush colour.
  void FrameRect(const TRect& r);

  // Text in the canvas font with (x, y) the top left corner of its cell
  // (for a turned font, the corner where the text starts). Texts are
  // Latin-1 bytes. A clear brush leaves the background; a solid one fills
  // the cell first.
  void TextOut(int x, int y, const std::string& text);
  int TextWidth(const std::string& text) const;
  int TextHeight(const std::string& text) const;

  // Copies the rectangle src of an image onto the rectangle dest of this
  // surface, pixel for pixel (no blending), in one operation.
  void CopyRect(const TRect& dest, const QImage& source, const TRect& src);

 private:
  QPainter* Begin();
  void ApplyPen(QPainter& p) const;

  QImage* device_ = nullptr;
  QPainter painter_;
  TPen pen_;
  TBrush brush_;
  TFont font_;
  TPoint pen_pos_;
  bool clipped_ = false;
  QRegion clip_;
};

// The pixel size of a text in a font, without a surface.
int TextWidthIn(const TFont& font, const std::string& text);
int TextHeightIn(const TFont& font, const std::string& text);

}  // namespace vcl
