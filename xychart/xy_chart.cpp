/*
 * Draws an XY chart as a Qt widget, with zooming by mouse drag and titles edited by a click.
 * Property setters store a value and then call either Invalidate, when only the look changes, or
 * Rescale, which derives the plot rectangle, ranges, scales and tick spacing and ends in Repaint.
 * Paint builds the whole picture in a temporary bitmap and copies it to screen_, from which
 * paintEvent serves the window. Drawing, snapping and hit testing all read the geometry left by
 * the last Rescale and PaintFrame, so those must have run first. Qt events are translated to the
 * chart's own handlers, mostly inside vcl::guarded.
 */
#include "xychart/xy_chart.h"

#include <chrono>

#include "platform/vcl/widgets/repaint.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <limits>

#include "text/number_text.h"
#include "platform/vcl/widgets/controls.h"
#include "platform/vcl/widgets/dialogs.h"
#include "platform/vcl/widgets/menus.h"

namespace {

// rnd: to the nearest integer, halves to the even neighbour; values beyond
// the 32-bit range saturate (they have no meaning as pixels or counts).
int Rnd(double v) {
  // NaN has to be caught first: it compares false with both limits below and would reach the cast,
  // which is undefined for it. In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);
  if (r >= 2147483647.0) return std::numeric_limits<int>::max();
  if (r <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

// The decimal separator of the regional settings.
char RegionalSeparator() {
  const QString dp = QLocale().decimalPoint();
  // toLatin1 gives 0 for a separator outside Latin-1; the point is used then, as the label is a
  // byte string.
  const char c = dp.isEmpty() ? '.' : dp.at(0).toLatin1();
  return c == 0 ? '.' : c;
}

// "%.*f" of an axis label, with the regional separator.
std::string AxisText(double v, int decimals) {
  return vcl::fixed_text(v, std::clamp(decimals, 0, 15), 0, RegionalSeparator());
}

// pixels / range, or nothing when the division fails: a range of 0, or a
// quotient that overflows (or vanishes, which would leave no usable scale).
bool Divide(double pixels, double range, double& out) {
  // On failure `out` is left untouched, and Rescale relies on that to keep its previous scale. An
  // infinite range is refused too, since its quotient is 0. A negative range passes and gives a
  // negative scale.
  if (range == 0.0 || std::isnan(range)) return false;
  const double q = pixels / range;
  if (!std::isfinite(q) || q == 0.0) return false;
  out = q;
  return true;
}

TMouseButton ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
  }
}

// On a release Qt's button set no longer holds the button just released, so MouseUp sees that
// button only in its own argument, not in the shift state.
TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (mods & Qt::ShiftModifier) s |= ssShift;
  if (mods & Qt::AltModifier) s |= ssAlt;
  if (mods & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

// The platform's virtual key code of a Qt key (0 when it has none here).
int VirtualKeyOf(int key) {
  switch (key) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Space: return 32;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Delete: return 46;
    default: break;
  }
  // Qt's codes for digits and letters equal their ASCII capitals, which are also the virtual key
  // codes, so they pass through unchanged.
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return key;
  return 0;
}

}  // namespace

const char* AutoRangeName(TAutoRange v) {
  switch (v) {
    case arNone: return "arNone";
    case arX: return "arX";
    case arY: return "arY";
    case arBoth: return "arBoth";
  }
  return "";
}

const char* AutoGapName(TAutoGap v) {
  switch (v) {
    case agNone: return "agNone";
    case agX: return "agX";
    case agY: return "agY";
    case agBoth: return "agBoth";
  }
  return "";
}

// ============================================================ construction

TXYChart::TXYChart(QWidget* parent) : QWidget(parent) {
  // Opaque: every pixel is painted, nothing is erased before a paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // Without tracking, moves would arrive only with a button down, and neither the cursor shape nor
  // OnMouseMove would follow a free pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  setGeometry(25, 25, 200, 150);

  grid_pen_.SetColor(vcl::clBtnShadow);
  zoom_pen_.SetStyle(vcl::psDot);
  // With XOR a second drawing of the same rectangle restores the pixels beneath; DrawBand depends
  // on this to move the zoom band without a full paint.
  zoom_pen_.SetMode(vcl::pmXor);
  zoom_pen_.SetColor(grid_pen_.Color());
  grid_pen_.OnChange = [this] { GridPenChanged(); };
  caption_font_.OnChange = [this] { Invalidate(); };
  font_.OnChange = [this] { Invalidate(); };

  // Gives the canvas a valid device before the first paint. Later pictures are assigned to the
  // same screen_ object, so this pointer stays good.
  screen_ = QImage(200, 150, QImage::Format_RGB32);
  screen_.fill(vcl::ToQColor(color_));
  canvas_.SetDevice(&screen_);
}

TXYChart::~TXYChart() {
  // Detaches the canvas from screen_ first, so that it holds no pointer to the picture while the
  // members are being destroyed.
  canvas_.SetDevice(nullptr);
  series_.clear();  // the series with their points
}

// ============================================================== properties

void TXYChart::Invalidate() {
  // The flag tells paintEvent to render anew. A bare update() without it, as in DrawBand, only
  // shows screen_ again.
  needs_paint_ = true;
  update();
}

void TXYChart::Repaint() {
  if (!isVisible()) {  // a hidden window is painted when it is shown
    Invalidate();
    return;
  }
  // "At once", without painting more often than the eye needs: a repaint
  // within the fold time of the last one waits for the next paint of the
  // window (the station's folded repaint, or the event loop), which always
  // comes, so the last state is always shown.
  const auto now = std::chrono::steady_clock::now();
  // painted_once_ keeps the test from using last_repaint_ before it has been set.
  if (painted_once_ && now - last_repaint_ < vcl::kRepaintFold) {
    Invalidate();
    return;
  }
  // Paint clears needs_paint_, so the paint event that repaint() sends at once normally just
  // copies the finished picture.
  Paint();
  repaint();
  painted_once_ = true;
  // The time is read again after the work, so the fold time counts from the end of the paint and a
  // slow paint does not use it up.
  last_repaint_ = std::chrono::steady_clock::now();
}

void TXYChart::GridPenChanged() {
  zoom_pen_.SetColor(grid_pen_.Color());
  Invalidate();
}

void TXYChart::SetCaption(const std::string& text) {
  caption_ = text;
  Invalidate();
}

void TXYChart::SetLeftCaption(const std::string& text) {
  left_caption_ = text;
  Rescale();
}

void TXYChart::SetBottomCaption(const std::string& text) {
  bottom_caption_ = text;
  Rescale();
}

void TXYChart::SetColor(vcl::TColor c) {
  color_ = c;
  Invalidate();
}

void TXYChart::SetBoxColor(vcl::TColor c) {
  box_color_ = c;
  Invalidate();
}

void TXYChart::SetMin(int index, double v) {
  // Index 1 is X and 2 is Y; anything else is ignored. The limit is used when automatic ranging
  // does not cover that axis, or when the chart has no series.
  if (index != 1 && index != 2) return;
  min_[index - 1] = v;
  Rescale();
}

void TXYChart::SetMax(int index, double v) {
  if (index != 1 && index != 2) return;
  max_[index - 1] = v;
  Rescale();
}

void TXYChart::SetAutoRange(TAutoRange v) {
  auto_range_ = v;
  Rescale();
}

void TXYChart::SetGap(int index, double v) {
  // A gap is in data units. It counts only while the axis is outside automatic gap mode; Rescale
  // turns it into pixels.
  if (index != 1 && index != 2) return;
  gap_[index - 1] = v;
  Rescale();
}

void TXYChart::SetAutoGap(TAutoGap v) {
  auto_gap_ = v;
  Rescale();
}

void TXYChart::SetXYRatio(double v) {
  xy_ratio_ = v;
  Rescale();
}

void TXYChart::SetMargin(int index, std::uint16_t v) {
  // Margins 1 to 4 are left, right, top and bottom, in the order Rescale and PaintFrame read them.
  if (index < 1 || index > 4) return;
  margin_[index - 1] = v;
  Rescale();
}

void TXYChart::SetBevel(int index, TBevelStyle v) {
  // Counted from 0, unlike limits, gaps and margins: 0 is the edge of the widget, 1 the edge of
  // the plot. Borders are numbered the same way.
  if (index != 0 && index != 1) return;
  bevel_[index] = v;
  Rescale();
}

void TXYChart::SetBorder(int index, TBorderStyle v) {
  if (index != 0 && index != 1) return;
  border_[index] = v;
  Rescale();
}

void TXYChart::SetGrid(TGridType v) {
  grid_ = v;
  Invalidate();
}

void TXYChart::SetName(const std::string& name) {
  name_ = name;
  setObjectName(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  if (caption_ == name_) Invalidate();
}

// ================================================================== series

int TXYChart::AddSerie() {
  auto serie = std::make_unique<TXYSerie>();
  // The pen is chosen once, at creation; a later SetBoxColor does not change series that already
  // exist.
  if (box_color_ == vcl::clBlack) serie->Pen.SetColor(vcl::clWhite);
  series_.push_back(std::move(serie));
  return SerieCount() - 1;
}

void TXYChart::AddPoint(int SerieIndex, TXYPoint P) {
  // Missing series up to the index are created: index 3 on a chart with one series adds 1, 2 and
  // 3. The chart does not rescale here, so a caller adding many points pays for one Rescale of its
  // own at the end.
  if (SerieIndex < 0) throw EListError(SerieIndex);
  while (SerieCount() < SerieIndex + 1) AddSerie();
  series_[static_cast<std::size_t>(SerieIndex)]->AddXY(P);
}

void TXYChart::DeleteSerie(int Index) {
  // An index past the end is ignored while a negative one throws. Series after the deleted one
  // move down by one index.
  if (Index >= SerieCount()) return;
  if (Index < 0) throw EListError(Index);
  series_.erase(series_.begin() + Index);
  Invalidate();
}

void TXYChart::ClearSeries() {
  // Runs from the last to the first, so each index is still valid when its turn comes.
  for (int i = SerieCount() - 1; i >= 0; --i) DeleteSerie(i);
  series_.clear();
  series_.shrink_to_fit();
  Invalidate();
}

void TXYChart::DrawSerie(int Index) {
  if (Index >= SerieCount()) return;
  try {
    // Only EListError stops here. Any other exception travels up to Paint, which restores the
    // canvas before passing it on.
    Series(Index).Draw(*this);
  } catch (const EListError&) {
    // A series that cannot be drawn leaves the rest of the paint going on.
  }
}

TXYSerie& TXYChart::Series(int Index) {
  if (Index < 0 || Index >= SerieCount()) throw EListError(Index);
  return *series_[static_cast<std::size_t>(Index)];
}

const TXYSerie& TXYChart::Series(int Index) const {
  if (Index < 0 || Index >= SerieCount()) throw EListError(Index);
  return *series_[static_cast<std::size_t>(Index)];
}

// ================================================================= scaling

void TXYChart::Rescale() {
  // The order of the steps matters: ranges need the series, scales need ranges and plot size,
  // decimals need scales, and the X spacing needs the decimals to measure its labels.
  const int w = width(), h = height();

  // 1-2. Plot rectangle inside the margins (and the border).
  plot_rect_ = {margin_[0], margin_[2], w - margin_[1], h - margin_[3]};
  if (border_[0] == bsSingle) plot_rect_ = plot_rect_.Inflated(-1);
  // Right is exclusive and the width counts steps between the first and last pixel. With Left 40
  // and Right 190 it is 149, so the range's maximum lands on 40 + 149 = 189, the last column
  // inside the plot.
  plot_width_ = plot_rect_.Right - plot_rect_.Left - 1;
  plot_height_ = plot_rect_.Bottom - plot_rect_.Top - 1;
  // Margins wider than the window would give zero or negative sizes; one pixel keeps the scale
  // division meaningful.
  if (plot_width_ <= 0) {
    plot_width_ = 1;
    plot_rect_.Right = plot_rect_.Left + 1;
  }
  if (plot_height_ <= 0) {
    plot_height_ = 1;
    plot_rect_.Bottom = plot_rect_.Top + 1;
  }

  // 3-4. Frame inside the outer border and bevel; the clip regions.
  frame_rect_ = {0, 0, w, h};
  if (border_[0] != bsNone) frame_rect_ = frame_rect_.Inflated(-1);
  if (bevel_[0] != bvNone) frame_rect_ = frame_rect_.Inflated(-1);
  plot_region_ = vcl::TRegion(plot_rect_);
  // The frame region leaves out the plot and the outer border and bevel, so filling the background
  // cannot overwrite them.
  frame_region_ = vcl::TRegion::Difference(frame_rect_, plot_rect_);

  // 5. Ranges in use.
  const TXYPoint data_max = GetDataMax();
  const TXYPoint data_min = GetDataMin();
  if (auto_range_ == arX || auto_range_ == arBoth) {
    cur_max_x_ = data_max.X;
    cur_min_x_ = data_min.X;
  } else {
    cur_max_x_ = max_[0];
    cur_min_x_ = min_[0];
  }
  if (auto_range_ == arY || auto_range_ == arBoth) {
    cur_max_y_ = data_max.Y;
    cur_min_y_ = data_min.Y;
  } else {
    cur_max_y_ = max_[1];
    cur_min_y_ = min_[1];
  }

  // 6. Scales; a failed division keeps the previous one.
  Divide(plot_width_, cur_max_x_ - cur_min_x_, scale_x_);
  Divide(plot_height_, cur_max_y_ - cur_min_y_, scale_y_);

  // 7. Fixed ratio: the axis with the smaller scale keeps its range.
  if (xy_ratio_ > 1.0 / 2147483647.0) {
    // Y takes the smaller scale and X that scale times the ratio; the minima stay and the maxima
    // move. With scales 2 and 5 and ratio 1, both become 2: X keeps its range, and a plot 100
    // pixels high goes from 20 to 50 units in Y.
    const double m = std::min(scale_x_, scale_y_);
    const double sx = m * xy_ratio_;
    if (std::isfinite(sx) && sx != 0.0) {
      scale_x_ = sx;
      cur_max_x_ = cur_min_x_ + plot_width_ / scale_x_;
      scale_y_ = m;
      cur_max_y_ = cur_min_y_ + plot_height_ / scale_y_;
    }
  }

  // 8. Label decimals: about as many as one pixel needs.
  decimals_x_ = std::clamp(Rnd(std::log(std::fabs(scale_x_)) * 0.43429167028576393), 0, 15);
  decimals_y_ = std::clamp(Rnd(std::log(std::fabs(scale_y_)) * 0.43429167028576393), 0, 15);

  // 9. Y tick spacing.
  if (auto_gap_ == agY || auto_gap_ == agBoth) {
    const int s = font_.Size();
    // One interval per two font sizes, then stretched to fill the height: 200 pixels and size 8
    // give n = 12 and a spacing of 16.67. With n = 0 one interval spans the whole plot.
    const int n = s > 0 ? plot_height_ / (2 * s) : 0;
    tick_pixels_y_ = n != 0 ? static_cast<double>(plot_height_) / n : plot_height_;
  } else {
    tick_pixels_y_ = gap_[1] * scale_y_;
  }
  // Written as a negated test so that NaN also becomes 2. The lower bound keeps the rounded step
  // positive, which the loops of DrawAxis and DrawGrid need to move on and end.
  if (!(tick_pixels_y_ >= 2.0)) tick_pixels_y_ = 2.0;

  // 10. X tick spacing: room for the widest end label and 8 pixels.
  if (auto_gap_ == agX || auto_gap_ == agBoth) {
    // Both ends are measured, since the minimum can be the wider text, for instance through its
    // minus sign. With a widest label of 30, t is 38, and 149 pixels give 3 intervals of 49.67.
    const int w1 = vcl::TextWidthIn(font_, AxisText(cur_max_x_, decimals_x_));
    const int w2 = vcl::TextWidthIn(font_, AxisText(cur_min_x_, decimals_x_));
    const int t = Rnd(std::max(w1, w2) + 8.0);
    const int n = t > 0 ? plot_width_ / t : 0;
    tick_pixels_x_ = n != 0 ? static_cast<double>(plot_width_) / n : plot_width_;
  } else {
    tick_pixels_x_ = gap_[0] * scale_x_;
  }
  if (!(tick_pixels_x_ >= 2.0)) tick_pixels_x_ = 2.0;

  // 11.
  Repaint();
}

TXYPoint TXYChart::GetDataMax() const {
  if (series_.empty()) return {max_[0], max_[1]};
  // The start values lie near the ends of the double range, so ordinary data replaces them at the
  // first series. A NaN limit of a series compares false and is skipped.
  TXYPoint r{-1.7e308, -1.7e308};
  for (const auto& s : series_) {
    r.X = s->MaxX > r.X ? s->MaxX : r.X;
    r.Y = s->MaxY > r.Y ? s->MaxY : r.Y;
  }
  return r;
}

TXYPoint TXYChart::GetDataMin() const {
  if (series_.empty()) return {min_[0], min_[1]};
  TXYPoint r{1.7e308, 1.7e308};
  for (const auto& s : series_) {
    r.X = r.X > s->MinX ? s->MinX : r.X;
    r.Y = r.Y > s->MinY ? s->MinY : r.Y;
  }
  return r;
}

int TXYChart::PixelCoord(double v) {
  // Points far outside the plot are held to 32767 either way, which keeps the cast defined and the
  // line coordinates moderate. NaN goes to the negative end.
  if (std::isnan(v)) return -32767;
  if (v > 32767.0) v = 32767.0;
  if (v < -32767.0) v = -32767.0;
  return static_cast<int>(std::nearbyint(v));
}

vcl::TPoint TXYChart::XYToPixel(TXYPoint P) const {
  // Y is turned round because pixel rows grow downwards. With minimum 0, scale 10, Left 40 and
  // Bottom 120, the point (3.5, 2) gives pixel (75, 99). PixelToXY is the inverse, apart from
  // rounding and clamping.
  return {PixelCoord((P.X - cur_min_x_) * scale_x_ + plot_rect_.Left),
          PixelCoord((cur_min_y_ - P.Y) * scale_y_ + plot_rect_.Bottom - 1)};
}

TXYPoint TXYChart::PixelToXY(vcl::TPoint p) const {
  return {(p.x - plot_rect_.Left) / scale_x_ + cur_min_x_,
          cur_min_y_ - (p.y - plot_rect_.Bottom + 1) / scale_y_};
}

vcl::TPoint TXYChart::SnapToGrid(vcl::TPoint p) const {
  // Snapping applies only to an axis with a fixed gap; automatic ticks are placed by room for the
  // labels, not on chosen values.
  if (auto_gap_ != agX && auto_gap_ != agBoth) {
    const int s = Rnd(tick_pixels_x_);
    // Moves left to a whole number of steps from the plot's edge: Left 40, step 25 and x 97 give
    // 57 % 25 = 7, so 90.
    if (s > 0) p.x -= (p.x - plot_rect_.Left) % s;
  }
  if (auto_gap_ != agY && auto_gap_ != agBoth) {
    const int s = Rnd(tick_pixels_y_);
    // Y steps count upwards from Bottom, so the remainder is added: Bottom 120, step 20 and y 73
    // give 47 % 20 = 7, so 80.
    if (s > 0) p.y += (plot_rect_.Bottom - p.y) % s;
  }
  return p;
}

TXYPoint TXYChart::SnapToGap(TXYPoint P) const {
  if (auto_gap_ != agX && auto_gap_ != agBoth && gap_[0] != 0.0) {
    // Rounds to the nearest whole gap from the current minimum, so zoom limits fall on tick
    // values: minimum 1, gap 0.5 and X 2.3 give 2.6 gaps, rounded to 3, so 2.5. A zero gap is
    // excluded above because it is the divisor.
    P.X = std::nearbyint((P.X - cur_min_x_) / gap_[0]) * gap_[0] + cur_min_x_;
  }
  if (auto_gap_ != agY && auto_gap_ != agBoth && gap_[1] != 0.0) {
    P.Y = std::nearbyint((P.Y - cur_min_y_) / gap_[1]) * gap_[1] + cur_min_y_;
  }
  return P;
}

// ================================================================ painting

void TXYChart::Paint() {
  const int w = width(), h = height();
  // painting_ turns away a nested call made while the picture is being drawn, which would
  // otherwise redirect the canvas halfway.
  if (w <= 0 || h <= 0 || painting_) return;
  painting_ = true;
  canvas_.Release();
  if (screen_.size() != size()) {
    screen_ = QImage(w, h, QImage::Format_RGB32);
    screen_.fill(vcl::ToQColor(color_));
  }
  QImage* own = canvas_.Device();
  {
    // Drawing goes to a bitmap of its own, so screen_ never holds a half-drawn chart; if drawing
    // throws, it keeps what it had.
    vcl::TBitmap image(w, h);
    canvas_.SetDevice(&image.image());
    try {
      PaintFrame();
      PaintPlot();
    } catch (...) {
      // The canvas must leave the bitmap before unwinding destroys it. needs_paint_ stays as it
      // was, so a pending paint is tried again at the next paint event.
      canvas_.SetDevice(own);
      painting_ = false;
      throw;
    }
    canvas_.SetDevice(own);
    canvas_.CopyRect({0, 0, w, h}, image.image(), {0, 0, w, h});
  }
  // Cleared before OnPaint runs, so an Invalidate made by the handler is not lost. The handler
  // draws on the finished picture in screen_, and what it adds lasts until the next Paint.
  needs_paint_ = false;
  painting_ = false;
  ++paint_count_;
  if (OnPaint) OnPaint(*this);
  canvas_.Release();
}

void TXYChart::ClipToPlot() { canvas_.SetClipRegion(plot_region_); }

void TXYChart::ClipToFrame() { canvas_.SetClipRegion(frame_region_); }

void TXYChart::DrawBevel(vcl::TRect R, TBevelStyle Kind) {
  if (R.Width() < 1 || R.Height() < 1) return;
  vcl::TPen& pen = canvas_.Pen();
  pen.SetMode(vcl::pmCopy);
  pen.SetStyle(vcl::psSolid);
  pen.SetWidth(1);
  // The first colour goes on the left and top edges, the second on the right and bottom. Dark
  // first looks sunken, light first raised; with bvNone both are the background colour.
  const vcl::TColor first = Kind == bvNone ? color_ : Kind == bvLowered ? vcl::clBtnShadow : vcl::clBtnHighlight;
  const vcl::TColor second = Kind == bvNone ? color_ : Kind == bvLowered ? vcl::clBtnHighlight : vcl::clBtnShadow;
  pen.SetColor(first);
  canvas_.MoveTo(R.Left, R.Bottom - 1);
  canvas_.LineTo(R.Left, R.Top);
  canvas_.LineTo(R.Right - 1, R.Top);
  pen.SetColor(second);
  canvas_.LineTo(R.Right - 1, R.Bottom - 1);
  canvas_.LineTo(R.Left, R.Bottom - 1);
}

void TXYChart::PaintFrame() {
  // The outer border and bevel lie outside the frame region, so they are drawn without a clip
  // before ClipToFrame is set.
  canvas_.RemoveClip();
  vcl::TRect r{0, 0, width(), height()};
  if (border_[0] == bsSingle) {
    canvas_.Brush().SetColor(vcl::clBlack);
    canvas_.FrameRect(r);
    r = r.Inflated(-1);
  }
  DrawBevel(r, bevel_[0]);
  ClipToFrame();
  canvas_.Brush().SetColor(color_);
  canvas_.FillRect(r);
  // Comes after the background fill, which would cover it: this bevel lies one pixel outside the
  // plot, inside the frame region.
  DrawBevel(plot_rect_.Inflated(1), bevel_[1]);
  DrawAxis(false);
  DrawAxis(true);

  const int s = font_.Size();
  const int fh = std::abs(font_.Height());

  // X title, centred on the plot's width counted from the left margin.
  const int wb = canvas_.TextWidth(bottom_caption_);
  bottom_caption_rect_.Left = (plot_width_ - wb) / 2 + margin_[0];
  // At least 3 pixels wide, so that an empty title still leaves a spot to click. The title
  // rectangles serve MouseUp and WMSetCursor as well as the drawing.
  bottom_caption_rect_.Right = std::max(bottom_caption_rect_.Left + wb, bottom_caption_rect_.Left + 3);
  bottom_caption_rect_.Top = 2 * s + plot_rect_.Bottom + 11;
  bottom_caption_rect_.Bottom = bottom_caption_rect_.Top + fh;
  canvas_.TextOut(bottom_caption_rect_.Left, bottom_caption_rect_.Top, bottom_caption_);

  // Header, centred in the top margin.
  canvas_.Font() = caption_font_;
  const int wc = canvas_.TextWidth(caption_);
  const int ch = std::abs(caption_font_.Height());
  header_rect_.Left = (plot_width_ - wc) / 2 + margin_[0];
  header_rect_.Right = std::max(header_rect_.Left + wc, header_rect_.Left + 3);
  header_rect_.Top = (margin_[2] - ch) / 2;
  header_rect_.Bottom = header_rect_.Top + ch;
  // Keeps the header's click area above the plot when its font is taller than the margin: margin
  // 20 and height 24 give top -2 and bottom 22, cut to 19.
  if (margin_[2] <= header_rect_.Bottom) header_rect_.Bottom = margin_[2] - 1;
  canvas_.TextOut(header_rect_.Left, header_rect_.Top, caption_);

  // Y title, turned to run upwards, drawn only when it fits left of the plot.
  vcl::TFont turned(font_);
  turned.SetOrientation(900);
  canvas_.Font() = turned;
  const int wl = canvas_.TextWidth(left_caption_);
  left_caption_rect_.Left = s + 4;
  left_caption_rect_.Right = left_caption_rect_.Left + fh;
  left_caption_rect_.Top = (plot_height_ - wl) / 2 + margin_[2];
  left_caption_rect_.Bottom = std::max(left_caption_rect_.Top + wl, left_caption_rect_.Top + 3);
  if (left_caption_rect_.Right < margin_[0]) {
    // The turned text runs upwards, so it starts from the bottom of its rectangle.
    canvas_.TextOut(left_caption_rect_.Left, left_caption_rect_.Bottom, left_caption_);
  }
  // Puts the upright font back, so that whatever writes on the canvas next does not inherit the
  // turned one.
  canvas_.Font() = font_;
}

void TXYChart::DrawAxis(bool Horizontal) {
  canvas_.Font() = font_;
  vcl::TPen& pen = canvas_.Pen();
  pen.SetColor(vcl::clBlack);
  pen.SetStyle(vcl::psSolid);
  pen.SetWidth(1);
  pen.SetMode(vcl::pmCopy);
  canvas_.Brush().SetStyle(vcl::bsClear);
  const vcl::TRect& pr = plot_rect_;

  if (!Horizontal) {
    const int step = Rnd(tick_pixels_y_);
    if (plot_height_ < 1 || step < 1) return;
    int y;
    int k = 0;
    // The tick at the minimum is drawn in any case; the loop goes on while one more step still
    // fits. Positions are k times the exact spacing, not a running sum of rounded steps, so
    // rounding does not build up.
    do {
      y = pr.Bottom - 1 - Rnd(k * tick_pixels_y_);
      canvas_.MoveTo(pr.Left - 5, y);
      canvas_.LineTo(pr.Left - 1, y);
      // The label is computed from the unrounded position: spacing 16.67, scale 2 and k = 3 give
      // 50 pixels, so the minimum plus 25.
      const std::string label = AxisText(k * tick_pixels_y_ / scale_y_ + cur_min_y_, decimals_y_);
      canvas_.TextOut(pr.Left - 7 - canvas_.TextWidth(label), y - canvas_.TextHeight(label) / 2, label);
      ++k;
    } while (y >= step + pr.Top - 1);
  } else {
    const int step = Rnd(tick_pixels_x_);
    if (plot_width_ < 1 || step < 1) return;
    int x;
    int k = 0;
    do {
      x = pr.Left + Rnd(k * tick_pixels_x_);
      canvas_.MoveTo(x, pr.Bottom + 1);
      canvas_.LineTo(x, pr.Bottom + 5);
      const std::string label = AxisText(k * tick_pixels_x_ / scale_x_ + cur_min_x_, decimals_x_);
      canvas_.TextOut(x - canvas_.TextWidth(label) / 2, pr.Bottom + 7, label);
      ++k;
    } while (x <= pr.Right - step);
  }
}

void TXYChart::DrawGrid() {
  canvas_.Pen() = grid_pen_;
  const vcl::TRect& pr = plot_rect_;
  if (grid_ == gtHorizontal || grid_ == gtBoth) {
    const int step = Rnd(tick_pixels_y_);
    if (step >= 1) {
      int y;
      // Starts at 1, as the line at the minimum would lie on the plot's edge. The end test stops
      // short of the top edge: with Top 20, Bottom 121 and step 20, lines fall at 100, 80, 60 and
      // 40, but not at 20.
      int k = 1;
      do {
        y = pr.Bottom - 1 - Rnd(k * tick_pixels_y_);
        canvas_.MoveTo(pr.Left, y);
        canvas_.LineTo(pr.Right, y);
        ++k;
      } while (y >= step + pr.Top + 2);
    }
  }
  if (grid_ == gtVertical || grid_ == gtBoth) {
    const int step = Rnd(tick_pixels_x_);
    if (step >= 1) {
      int x;
      int k = 1;
      do {
        x = pr.Left + Rnd(k * tick_pixels_x_);
        canvas_.MoveTo(x, pr.Bottom);
        canvas_.LineTo(x, pr.Top - 1);
        ++k;
      } while (x <= pr.Right - step - 3);
    }
  }
}

void TXYChart::PaintPlot() {
  // The clip holds through the grid, the series and the band, so lines to points outside the range
  // are cut at the plot. The border comes after the series and stays on top of them.
  ClipToPlot();
  canvas_.Brush().SetColor(box_color_);
  canvas_.FillRect(plot_rect_);
  DrawGrid();
  for (int i = 0; i < SerieCount(); ++i) DrawSerie(i);
  if (border_[1] == bsSingle) {
    canvas_.Brush().SetColor(vcl::clBlack);
    canvas_.FrameRect(plot_rect_);
  }
  // A repaint during a drag must put the band into the new picture, because the next DrawBand
  // expects to erase it there; without this the XOR would leave a stray rectangle.
  if (zooming_) {
    canvas_.Pen() = zoom_pen_;
    canvas_.Brush().SetStyle(vcl::bsClear);
    canvas_.Rectangle(zoom_x0_, zoom_y0_, zoom_x1_, zoom_y1_);
  }
}

void TXYChart::DrawBand() {
  // Straight onto the picture on screen; XOR, so a second drawing removes it.
  canvas_.Pen() = zoom_pen_;
  canvas_.Brush().SetStyle(vcl::bsClear);
  ClipToPlot();
  canvas_.Rectangle(zoom_x0_, zoom_y0_, zoom_x1_, zoom_y1_);
  canvas_.RemoveClip();
  canvas_.Release();
  // The corners may be in any order, since a drag can go any way, hence normalized(). Only this
  // area, widened by a pixel, is copied from screen_ again; the chart is not re-rendered.
  update(QRect(QPoint(zoom_x0_, zoom_y0_), QPoint(zoom_x1_, zoom_y1_)).normalized().adjusted(-1, -1, 1, 1));
}

void TXYChart::paintEvent(QPaintEvent* event) {
  // Covers both a stale picture and a size that has changed since. If the paint fails, the guard
  // ends it and the existing picture is shown.
  if (needs_paint_ || screen_.size() != size()) vcl::guarded([this] { Paint(); });
  canvas_.Release();
  QPainter p(this);
  p.drawImage(event->rect(), screen_, event->rect());
}

// ============================================================= interaction

void TXYChart::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(*this, Button, Shift, X, Y);
  // Focus is needed so that Escape reaches KeyDown and can cancel the drag.
  setFocus(Qt::MouseFocusReason);
  if (plot_rect_.Contains(X, Y) && Button == mbLeft) {
    zooming_ = true;
    const vcl::TPoint p = SnapToGrid({X, Y});
    zoom_x0_ = zoom_x1_ = p.x;
    zoom_y0_ = zoom_y1_ = p.y;
  }
}

void TXYChart::MouseMove(TShiftState Shift, int X, int Y) {
  if (zooming_) {
    // The old band must be erased with its old corners before they change; only then is the new
    // one drawn.
    DrawBand();
    const vcl::TPoint p = SnapToGrid({X, Y});
    zoom_x1_ = p.x;
    zoom_y1_ = p.y;
    DrawBand();
  }
  if (OnMouseMove) OnMouseMove(*this, Shift, X, Y);
}

void TXYChart::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(*this, Button, Shift, X, Y);
  if (zooming_) {
    DrawBand();
    const vcl::TPoint p = SnapToGrid({X, Y});
    zoom_x1_ = p.x;
    zoom_y1_ = p.y;
    // Cleared before Rescale, whose repaint would otherwise draw the band into the new picture.
    zooming_ = false;
    // A drag with no extent in X or in Y is no zoom, and the ranges stay as they are.
    if (zoom_x0_ != zoom_x1_ && zoom_y0_ != zoom_y1_) {
      // Pixel rows grow downwards, so the larger y is the bottom and gives the lower limit.
      const vcl::TPoint a{std::min(zoom_x0_, zoom_x1_), std::max(zoom_y0_, zoom_y1_)};  // bottom left
      const vcl::TPoint b{std::max(zoom_x0_, zoom_x1_), std::min(zoom_y0_, zoom_y1_)};  // top right
      const TXYPoint lo = SnapToGap(PixelToXY(a));
      const TXYPoint hi = SnapToGap(PixelToXY(b));
      min_[0] = lo.X;
      min_[1] = lo.Y;
      max_[0] = hi.X;
      max_[1] = hi.Y;
      // Without this, automatic ranging would replace the limits just set with the range of the
      // data.
      auto_range_ = arNone;
      Rescale();
    }
    return;
  }
  if (Button != mbLeft) return;
  // Reached only when no drag was in progress, since a release that ends one returns above. The
  // text is edited in a copy, so a dialog that is not confirmed changes nothing.
  if (header_rect_.Contains(X, Y)) {
    std::string text = caption_;
    if (vcl::InputQuery(caption_, "Type chart header", text)) SetCaption(text);
  }
  if (left_caption_rect_.Contains(X, Y)) {
    std::string text = left_caption_;
    if (vcl::InputQuery(caption_, "Type Y axis name", text)) SetLeftCaption(text);
  }
  if (bottom_caption_rect_.Contains(X, Y)) {
    std::string text = bottom_caption_;
    if (vcl::InputQuery(caption_, "Type X axis name", text)) SetBottomCaption(text);
  }
}

void TXYChart::KeyDown(int& Key, TShiftState Shift) {
  // The key goes by reference, so a handler that changes it also decides whether the Escape test
  // below applies.
  if (OnKeyDown) OnKeyDown(*this, Key, Shift);
  if (Key == 27 && zooming_) {
    DrawBand();
    zooming_ = false;
  }
}

void TXYChart::DblClick() {
  if (OnDblClick) OnDblClick(*this);
}

void TXYChart::WMSetCursor(int X, int Y) {
  if (plot_rect_.Contains(X, Y)) {
    setCursor(Qt::CrossCursor);
  } else if (header_rect_.Contains(X, Y) || bottom_caption_rect_.Contains(X, Y) ||
             left_caption_rect_.Contains(X, Y)) {
    setCursor(Qt::IBeamCursor);
  } else {
    unsetCursor();
  }
}

void TXYChart::WMSize() {
  Rescale();
  AlignControls();
}

vcl::TRect TXYChart::AlignRect() const {
  const int d = (border_[0] != bsNone ? 1 : 0) + (bevel_[0] != bvNone ? 1 : 0);
  return vcl::TRect{0, 0, width(), height()}.Inflated(-d);
}

void TXYChart::SetChildAlign(QWidget* child, TAlign align) {
  if (child == nullptr) return;
  // An earlier entry of the same child is dropped first, so that it is listed once. alNone just
  // forgets the child and leaves its geometry alone.
  aligned_.erase(std::remove_if(aligned_.begin(), aligned_.end(), [&](const auto& e) { return e.first == child; }),
                 aligned_.end());
  if (align != alNone) aligned_.emplace_back(child, align);
  AlignControls();
}

void TXYChart::AlignControls() {
  // Each placed child takes its strip from r, so order decides the corners. In a 200 by 150 area,
  // a top child 20 high gets the full width, a left child 50 wide gets 130 of height, and the
  // client child 150 by 130. Within a pass, children go in the order they were added.
  vcl::TRect r = AlignRect();
  // The platform's order: top, bottom, left, right, then the client area.
  for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (const auto& [child, align] : aligned_) {
      if (align != pass) continue;
      const int ch = child->height(), cw = child->width();
      switch (align) {
        case alTop:
          child->setGeometry(r.Left, r.Top, r.Width(), ch);
          r.Top += ch;
          break;
        case alBottom:
          child->setGeometry(r.Left, r.Bottom - ch, r.Width(), ch);
          r.Bottom -= ch;
          break;
        case alLeft:
          child->setGeometry(r.Left, r.Top, cw, r.Height());
          r.Left += cw;
          break;
        case alRight:
          child->setGeometry(r.Right - cw, r.Top, cw, r.Height());
          r.Right -= cw;
          break;
        case alClient:
          child->setGeometry(r.Left, r.Top, std::max(r.Width(), 0), std::max(r.Height(), 0));
          break;
        case alNone: break;
      }
    }
  }
}

// Qt's events, each a handler boundary: an error ends the handler and is
// shown by the default error handler.

void TXYChart::resizeEvent(QResizeEvent*) {
  vcl::guarded([this] { WMSize(); });
}

void TXYChart::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  vcl::guarded([&] { MouseDown(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
}

void TXYChart::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  WMSetCursor(p.x(), p.y());
  vcl::guarded([&] { MouseMove(ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
}

void TXYChart::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  vcl::guarded([&] {
    MouseUp(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
    // A click counts only if the left button is released inside the widget, and it is reported
    // after MouseUp.
    if (e->button() == Qt::LeftButton && rect().contains(p) && OnClick) OnClick(*this);
  });
}

void TXYChart::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  vcl::guarded([&] {
    // Qt sends this event in place of the second press, so MouseDown is called here too, with
    // ssDouble to tell the two apart.
    MouseDown(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()) | ssDouble, p.x(), p.y());
    DblClick();
  });
}

void TXYChart::keyPressEvent(QKeyEvent* e) {
  int key = VirtualKeyOf(e->key());
  const TShiftState shift = ShiftOf(e->modifiers(), Qt::NoButton);
  vcl::guarded([&] {
    KeyDown(key, shift);
    const QString text = e->text();
    // Only a key that yields a single character below 256 is reported, as the handler takes one
    // byte. The text comes from Qt's event, so a change KeyDown's handler makes to the key does
    // not affect it.
    if (OnKeyPress && text.size() == 1 && text.at(0).unicode() < 256) {
      char c = static_cast<char>(text.at(0).unicode());
      OnKeyPress(*this, c);
    }
  });
}

void TXYChart::keyReleaseEvent(QKeyEvent* e) {
  int key = VirtualKeyOf(e->key());
  const TShiftState shift = ShiftOf(e->modifiers(), Qt::NoButton);
  vcl::guarded([&] {
    if (OnKeyUp) OnKeyUp(*this, key, shift);
  });
}

void TXYChart::focusInEvent(QFocusEvent*) {
  vcl::guarded([this] {
    if (OnEnter) OnEnter(*this);
  });
}

void TXYChart::focusOutEvent(QFocusEvent*) {
  vcl::guarded([this] {
    if (OnExit) OnExit(*this);
  });
}

void TXYChart::contextMenuEvent(QContextMenuEvent* e) {
  if (popup_menu_ != nullptr) popup_menu_->Popup(e->globalPos().x(), e->globalPos().y());
}

void TXYChart::childEvent(QChildEvent* e) {
  if (e->removed()) {
    // The child may already be partly destroyed, so it is kept as a QObject and only its address
    // is compared. Removing its entry keeps AlignControls from using a dead pointer.
    QObject* gone = e->child();
    aligned_.erase(std::remove_if(aligned_.begin(), aligned_.end(),
                                  [gone](const auto& entry) { return entry.first == gone; }),
                   aligned_.end());
  }
  QWidget::childEvent(e);
}
