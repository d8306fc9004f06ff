#pragma once
// TXYChart: a control that plots point series in world coordinates, with
// fixed or data-driven ranges, axis ticks and labels, a grid, three titles,
// a dotted zoom band dragged with the left button, title editing by a click
// and a settings dialog (EditProperties).
//
// A write of a property either rescales the chart (recomputes the plot
// rectangle, ranges, scales, label decimals and tick spacing, then repaints
// at once) or asks for a deferred repaint; the comment of each setter says
// which. Adding points does neither: the chart shows them at its next
// Rescale and paint.
//
// Texts (titles) are Latin-1 byte strings. Pixel coordinates are client
// pixels of the control, x to the right and y downwards.
#include <QImage>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/canvas/canvas.h"
#include "platform/vcl/canvas/graphics.h"
#include "xychart/xy_serie.h"

namespace vcl {
class TPopupMenu;
}

enum TAutoRange { arNone, arX, arY, arBoth };  // which axes take their range from the data
enum TAutoGap { agNone, agX, agY, agBoth };    // which axes choose their tick spacing
enum TGridType { gtNone, gtVertical, gtHorizontal, gtBoth };
enum TBevelStyle { bvNone, bvLowered, bvRaised };
enum TBorderStyle { bsNone, bsSingle };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Shift state of an input event: a set of these bits.
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16,
                             ssMiddle = 32, ssDouble = 64;

// The names of the enumeration values ("arBoth", "agNone", ...).
const char* AutoRangeName(TAutoRange v);
const char* AutoGapName(TAutoGap v);

class TXYChart : public QWidget {
  Q_OBJECT

 public:
  explicit TXYChart(QWidget* parent = nullptr);
  ~TXYChart() override;

  // ------------------------------------------------------------ properties
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& text);  // header text; repaint
  const std::string& LeftCaption() const { return left_caption_; }
  void SetLeftCaption(const std::string& text);  // Y title; Rescale
  const std::string& BottomCaption() const { return bottom_caption_; }
  void SetBottomCaption(const std::string& text);  // X title; Rescale

  // Font of the header. Any change: repaint.
  vcl::TFont& CaptionFont() { return caption_font_; }
  // Font of the tick labels and the axis titles. Any change: repaint.
  vcl::TFont& Font() { return font_; }

  vcl::TColor Color() const { return color_; }  // fill outside the plot
  void SetColor(vcl::TColor c);                  // repaint
  vcl::TColor BoxColor() const { return box_color_; }  // fill of the plot
  void SetBoxColor(vcl::TColor c);                     // repaint

  // Ranges, world units. Index 1 = X, 2 = Y. Rescale.
  double MinX() const { return min_[0]; }
  double MinY() const { return min_[1]; }
  double MaxX() const { return max_[0]; }
  double MaxY() const { return max_[1]; }
  void SetMin(int index, double v);
  void SetMax(int index, double v);
  void SetMinX(double v) { SetMin(1, v); }
  void SetMinY(double v) { SetMin(2, v); }
  void SetMaxX(double v) { SetMax(1, v); }
  void SetMaxY(double v) { SetMax(2, v); }

  TAutoRange AutoRange() const { return auto_range_; }
  void SetAutoRange(TAutoRange v);  // Rescale

  // Fixed tick spacing, world units. Index 1 = X, 2 = Y. Rescale.
  double GapX() const { return gap_[0]; }
  double GapY() const { return gap_[1]; }
  void SetGap(int index, double v);
  void SetGapX(double v) { SetGap(1, v); }
  void SetGapY(double v) { SetGap(2, v); }

  TAutoGap AutoGap() const { return auto_gap_; }
  void SetAutoGap(TAutoGap v);  // Rescale

  // Pixels of one X unit per pixel of one Y unit; 0 (or anything not above
  // 1/2147483647) is off. Rescale.
  double XYRatio() const { return xy_ratio_; }
  void SetXYRatio(double v);

  // Margins in pixels, index 1 to 4 = left, right, top, bottom. Rescale.
  std::uint16_t LeftMargin() const { return margin_[0]; }
  std::uint16_t RightMargin() const { return margin_[1]; }
  std::uint16_t TopMargin() const { return margin_[2]; }
  std::uint16_t BottomMargin() const { return margin_[3]; }
  void SetMargin(int index, std::uint16_t v);
  void SetLeftMargin(std::uint16_t v) { SetMargin(1, v); }
  void SetRightMargin(std::uint16_t v) { SetMargin(2, v); }
  void SetTopMargin(std::uint16_t v) { SetMargin(3, v); }
  void SetBottomMargin(std::uint16_t v) { SetMargin(4, v); }

  // Bevels, index 0 = outer, 1 = inner. Rescale.
  TBevelStyle BevelOuter() const { return bevel_[0]; }
  TBevelStyle BevelInner() const { return bevel_[1]; }
  void SetBevel(int index, TBevelStyle v);
  void SetBevelOuter(TBevelStyle v) { SetBevel(0, v); }
  void SetBevelInner(TBevelStyle v) { SetBevel(1, v); }

  // Borders, index 0 = outer, 1 = inner (frame of the plot). Rescale.
  TBorderStyle BorderStyle() const { return border_[0]; }
  TBorderStyle InnerBorderStyle() const { return border_[1]; }
  void SetBorder(int index, TBorderStyle v);
  void SetBorderStyle(TBorderStyle v) { SetBorder(0, v); }
  void SetInnerBorderStyle(TBorderStyle v) { SetBorder(1, v); }

  TGridType Grid() const { return grid_; }
  void SetGrid(TGridType v);  // repaint
  // Style and colour of GridPen; every change of GridPen copies its colour
  // into ZoomPen and repaints.
  vcl::TPenStyle GridStyle() const { return grid_pen_.Style(); }
  void SetGridStyle(vcl::TPenStyle s) { grid_pen_.SetStyle(s); }
  vcl::TColor GridColor() const { return grid_pen_.Color(); }
  void SetGridColor(vcl::TColor c) { grid_pen_.SetColor(c); }
  vcl::TPen& GridPen() { return grid_pen_; }
  const vcl::TPen& ZoomPen() const { return zoom_pen_; }

  // Position and size in the parent, pixels. A change of size rescales.
  int Left() const { return x(); }
  int Top() const { return y(); }
  int Width() const { return width(); }
  int Height() const { return height(); }
  void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

  const std::string& Name() const { return name_; }
  // When, after the renaming, the caption equals the new name: repaint.
  void SetName(const std::string& name);

  // The menu shown on a right click (not owned; null for none).
  vcl::TPopupMenu* PopupMenu() const { return popup_menu_; }
  void SetPopupMenu(vcl::TPopupMenu* menu) { popup_menu_ = menu; }

  // ---------------------------------------------------------------- series
  int AddSerie();  // a new empty series; its index. White pen when BoxColor is black.
  // Adds P to series SerieIndex, creating the series up to it; neither
  // rescales nor repaints. EListError for a negative index.
  void AddPoint(int SerieIndex, TXYPoint P);
  void DeleteSerie(int Index);  // nothing beyond the last series; else frees it, repaint
  void ClearSeries();           // all series; repaint
  void DrawSerie(int Index);    // draws series Index; index errors swallowed
  int SerieCount() const { return static_cast<int>(series_.size()); }
  TXYSerie& Series(int Index);  // EListError outside 0 to SerieCount() - 1
  const TXYSerie& Series(int Index) const;

  // --------------------------------------------------------------- scaling
  // Recomputes the geometry and ranges, then repaints at once.
  void Rescale();
  vcl::TPoint XYToPixel(TXYPoint P) const;
  TXYPoint PixelToXY(vcl::TPoint p) const;
  vcl::TPoint SnapToGrid(vcl::TPoint p) const;
  TXYPoint SnapToGap(TXYPoint P) const;
  TXYPoint GetDataMax() const;
  TXYPoint GetDataMin() const;
  // Rounded (halves to even) after clamping to -32767 .. 32767.
  static int PixelCoord(double v);

  // State computed by Rescale.
  const vcl::TRect& PlotRect() const { return plot_rect_; }
  int PlotWidth() const { return plot_width_; }
  int PlotHeight() const { return plot_height_; }
  const vcl::TRect& FrameRect() const { return frame_rect_; }
  const vcl::TRegion& PlotRegion() const { return plot_region_; }
  const vcl::TRegion& FrameRegion() const { return frame_region_; }
  double CurMinX() const { return cur_min_x_; }
  double CurMaxX() const { return cur_max_x_; }
  double CurMinY() const { return cur_min_y_; }
  double CurMaxY() const { return cur_max_y_; }
  double ScaleX() const { return scale_x_; }  // pixels per world unit
  double ScaleY() const { return scale_y_; }
  int DecimalsX() const { return decimals_x_; }
  int DecimalsY() const { return decimals_y_; }
  double TickPixelsX() const { return tick_pixels_x_; }
  double TickPixelsY() const { return tick_pixels_y_; }

  // Where the titles were last drawn (hit areas of title editing).
  const vcl::TRect& HeaderRect() const { return header_rect_; }
  const vcl::TRect& BottomCaptionRect() const { return bottom_caption_rect_; }
  const vcl::TRect& LeftCaptionRect() const { return left_caption_rect_; }

  // Zoom band state.
  bool Zooming() const { return zooming_; }
  int ZoomX0() const { return zoom_x0_; }
  int ZoomY0() const { return zoom_y0_; }
  int ZoomX1() const { return zoom_x1_; }
  int ZoomY1() const { return zoom_y1_; }

  // The canvas on the control's picture (during a paint, on the off-screen
  // image). An OnPaint handler draws on top of the finished picture with it.
  vcl::TCanvas& Canvas() { return canvas_; }
  // How many times the whole picture was painted.
  long PaintCount() const { return paint_count_; }

  // ----------------------------------------------------------------- dialog
  // Opens the settings dialog for this chart; writes the settings back on OK;
  // rescales after every closing. A field that does not convert raises
  // vcl::EConvertError after the dialog is freed and the chart rescaled.
  void EditProperties();

  // --------------------------------------------------------- child controls
  // Aligns a child widget inside the client area less the outer border and
  // bevel (alNone keeps its own geometry).
  void SetChildAlign(QWidget* child, TAlign align);
  // The rectangle that aligned children share.
  vcl::TRect AlignRect() const;

  // ----------------------------------------------------------------- events
  std::function<void(TXYChart&)> OnClick;
  std::function<void(TXYChart&)> OnDblClick;
  std::function<void(TXYChart&)> OnEnter;
  std::function<void(TXYChart&)> OnExit;
  std::function<void(TXYChart&, TMouseButton, TShiftState, int X, int Y)> OnMouseDown;
  std::function<void(TXYChart&, TShiftState, int X, int Y)> OnMouseMove;
  std::function<void(TXYChart&, TMouseButton, TShiftState, int X, int Y)> OnMouseUp;
  std::function<void(TXYChart&, int& Key, TShiftState)> OnKeyDown;
  std::function<void(TXYChart&, int& Key, TShiftState)> OnKeyUp;
  std::function<void(TXYChart&, char& Key)> OnKeyPress;
  std::function<void(TXYChart&)> OnPaint;  // after each paint, with the picture on screen

 protected:
  // Painting steps.
  virtual void Paint();
  void PaintFrame();
  void PaintPlot();
  void DrawAxis(bool Horizontal);
  void DrawGrid();
  void DrawBevel(vcl::TRect R, TBevelStyle Kind);
  void ClipToPlot();
  void ClipToFrame();
  void DrawBand();  // the band with ZoomPen on the picture (XOR)

  // Input handlers (VCL key codes: Escape is 27).
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void KeyDown(int& Key, TShiftState Shift);
  virtual void DblClick();
  void WMSize();
  void WMSetCursor(int X, int Y);
  void AlignControls();

  // Qt's side.
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:

  void Invalidate();  // deferred repaint
  void Repaint();     // at once
  void GridPenChanged();

  // Properties.
  std::string caption_;
  std::string left_caption_ = "Y Axis";
  std::string bottom_caption_ = "X axis";
  std::string name_;
  vcl::TFont caption_font_;
  vcl::TFont font_;
  vcl::TColor color_ = vcl::clWindow;
  vcl::TColor box_color_ = vcl::clBtnFace;
  double min_[2] = {0, 0};
  double max_[2] = {100, 100};
  TAutoRange auto_range_ = arBoth;
  double gap_[2] = {10, 10};
  TAutoGap auto_gap_ = agBoth;
  double xy_ratio_ = 0;
  std::uint16_t margin_[4] = {75, 25, 45, 45};
  TBevelStyle bevel_[2] = {bvRaised, bvLowered};
  TBorderStyle border_[2] = {bsNone, bsNone};
  TGridType grid_ = gtNone;
  vcl::TPen grid_pen_;
  vcl::TPen zoom_pen_;
  vcl::TPopupMenu* popup_menu_ = nullptr;

  // Series.
  std::vector<std::unique_ptr<TXYSerie>> series_;

  // Computed by Rescale.
  vcl::TRect plot_rect_;
  int plot_width_ = 0;
  int plot_height_ = 0;
  vcl::TRect frame_rect_;
  vcl::TRegion plot_region_;
  vcl::TRegion frame_region_;
  double cur_min_x_ = 0, cur_max_x_ = 100, cur_min_y_ = 0, cur_max_y_ = 100;
  double scale_x_ = 1, scale_y_ = 1;
  int decimals_x_ = 0, decimals_y_ = 0;
  double tick_pixels_x_ = 0, tick_pixels_y_ = 0;

  // Painting.
  vcl::TRect header_rect_, bottom_caption_rect_, left_caption_rect_;
  QImage screen_;  // the control's picture as shown; painted into, copied to Qt
  vcl::TCanvas canvas_;
  bool needs_paint_ = true;
  bool painting_ = false;
  long paint_count_ = 0;
  bool painted_once_ = false;
  std::chrono::steady_clock::time_point last_repaint_{};  // of the last repaint made at once

  // Zoom band.
  bool zooming_ = false;
  int zoom_x0_ = 0, zoom_y0_ = 0, zoom_x1_ = 0, zoom_y1_ = 0;

  // Child alignment.
  std::vector<std::pair<QWidget*, TAlign>> aligned_;
};
