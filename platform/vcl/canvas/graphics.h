#pragma once
// The drawing objects of the custom controls: colours, points and
// rectangles, pens, brushes, fonts and rectangular clip regions.
//
// Rectangles follow the platform's convention: Right and Bottom are
// exclusive, so (0, 0, 10, 5) covers the columns 0..9 and the rows 0..4.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <string>

namespace vcl {

// ---------------------------------------------------------------- colours

// A colour as the platform writes it: 0x00BBGGRR for a plain colour; a value
// with the top byte 0xFF names a system colour (its low byte is the index),
// resolved against the application's palette when it is drawn.
using TColor = std::uint32_t;

inline constexpr TColor kSystemColorFlag = 0xFF000000u;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;

// System colours (index after the platform's numbering).
inline constexpr TColor clWindow = kSystemColorFlag | 5;          // window background
inline constexpr TColor clWindowText = kSystemColorFlag | 8;      // text in windows
inline constexpr TColor clInactiveBorder = kSystemColorFlag | 11; // border of inactive windows
inline constexpr TColor clBtnFace = kSystemColorFlag | 15;        // face of buttons
inline constexpr TColor clBtnShadow = kSystemColorFlag | 16;      // shadow side of 3-D edges
inline constexpr TColor clBtnText = kSystemColorFlag | 18;        // text on buttons
inline constexpr TColor clBtnHighlight = kSystemColorFlag | 20;   // lit side of 3-D edges

constexpr TColor RGB(int r, int g, int b) {
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr bool IsSystemColor(TColor c) { return (c & kSystemColorFlag) == kSystemColorFlag; }

// The plain 0x00BBGGRR value of a colour (system colours from the palette).
TColor ColorToRGB(TColor color);
// The colour for Qt, opaque.
QColor ToQColor(TColor color);
// A Qt colour as a plain 0x00BBGGRR value.
TColor FromQColor(const QColor& color);

// ------------------------------------------------------ points, rectangles

struct TPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;   // exclusive
  int Bottom = 0;  // exclusive
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  // The platform's point test: left and top edges inside, right and bottom outside.
  bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  TRect Inflated(int d) const { return {Left - d, Top - d, Right + d, Bottom + d}; }
  QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }

// A clip region made of rectangles: one rectangle, or one minus another.
class TRegion {
 public:
  TRegion() = default;
  explicit TRegion(const TRect& r) : outer_(r), hole_{} {}
  static TRegion Difference(const TRect& outer, const TRect& hole);
  bool IsEmpty() const { return qt().isEmpty(); }
  bool Contains(int x, int y) const { return outer_.Contains(x, y) && !hole_.Contains(x, y); }
  // Built when first asked for: a chart rescales far more often than it
  // paints, and only a paint needs the region itself.
  const QRegion& qt() const;

 private:
  TRect outer_{};
  TRect hole_{};  // empty for a plain rectangle
  mutable QRegion region_;
  mutable bool built_ = false;
};

// ------------------------------------------------------------------- pens

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
// How the pen combines with what is there: copy, exclusive or, and the
// inverse of the exclusive or. Drawing the same lines twice in psXor mode
// gives the picture back.
enum TPenMode { pmCopy, pmXor, pmNotXor };

class TPen {
 public:
  TPen() = default;  // black, solid, width 1, copy mode
  TPen(const TPen& other) : color_(other.color_), style_(other.style_), width_(other.width_), mode_(other.mode_) {}
  TPen& operator=(const TPen& other) { Assign(other); return *this; }

  TColor Color() const { return color_; }
  TPenStyle Style() const { return style_; }
  int Width() const { return width_; }
  TPenMode Mode() const { return mode_; }
  void SetColor(TColor c);
  void SetStyle(TPenStyle s);
  void SetWidth(int w);  // pixels; below 1 is 1
  void SetMode(TPenMode m);
  // Takes colour, style, width and mode of another pen (one change).
  void Assign(const TPen& other);

  // Fired after every change of a setting (not when a write keeps the value).
  std::function<void()> OnChange;

 private:
  void Changed() { if (OnChange) OnChange(); }
  TColor color_ = clBlack;
  TPenStyle style_ = psSolid;
  int width_ = 1;
  TPenMode mode_ = pmCopy;
};

// ---------------------------------------------------------------- brushes

enum TBrushStyle { bsSolid, bsClear };

class TBrush {
 public:
  TColor Color() const { return color_; }
  TBrushStyle Style() const { return style_; }
  void SetColor(TColor c) { color_ = c; style_ = bsSolid; }
  void SetStyle(TBrushStyle s) { style_ = s; }

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

// ------------------------------------------------------------------ fonts

// A font as the platform describes it. Height is in pixels and negative for
// a font given in points (the character height without internal leading);
// Size is in points at 96 pixels per inch. Orientation is in tenths of a
// degree counter-clockwise: 900 makes text run upwards.
class TFont {
 public:
  TFont();  // the platform default: "MS Sans Serif", 8 points, window text colour
  TFont(const TFont& other);
  TFont& operator=(const TFont& other) { Assign(other); return *this; }

  const std::string& Name() const { return name_; }
  int Size() const;    // points
  int Height() const { return height_; }
  TColor Color() const { return color_; }
  bool Bold() const { return bold_; }
  bool Italic() const { return italic_; }
  int Orientation() const { return orientation_; }

  void SetName(const std::string& name);
  void SetSize(int points);  // Height becomes -points * 96 / 72, rounded
  void SetHeight(int pixels);
  void SetColor(TColor c);
  void SetBold(bool b);
  void SetItalic(bool i);
  void SetOrientation(int tenths);
  void Assign(const TFont& other);

  // The Qt font, sized in pixels so that text measures the same on every screen.
  QFont ToQFont() const;

  std::function<void()> OnChange;

 private:
  void Changed() { if (OnChange) OnChange(); }
  std::string name_;
  int height_;
  TColor color_;
  bool bold_ = false;
  bool italic_ = false;
  int orientation_ = 0;
};

}  // namespace vcl
