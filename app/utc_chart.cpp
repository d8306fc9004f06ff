/*
 * Plots one value against the UTC time of day, redrawing from a bounded store of points. A new
 * point goes into the UtcSeries and starts a short timer; its timeout refits the axes while the
 * view is following, asks the series for what the visible range and plot width can show, and gives
 * each stretch without a gap its own line. An axis change made while setting_range_ is false
 * counts as the operator's and ends the following. The time range in view is kept only in the
 * bottom axis and read back through the UTC conversion.
 */
#include "app/utc_chart.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QMouseEvent>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/vcl/widgets/controls.h"

namespace vorn {
namespace {

// The axis counts from a day without a daylight-saving change nearby, so that
// the local clock of the axis reads the UTC clock for several days on.
const QDateTime& axis_day() {
  static const QDateTime day(QDate(2001, 1, 15), QTime(0, 0), Qt::LocalTime);
  return day;
}

constexpr int kRefreshMs = 200;

}  // namespace

// The day is rounded down, so a negative time falls on the day before: -1 s gives day -1 at
// 23:59:59. For 90061.5 s the day is 1 and the rest 3661500 ms, so the axis reads 01:01:01 on 16
// January 2001. Date and clock are set separately, which keeps the label independent of the local
// offset from UTC.
qint64 UtcChart::axe_depuis_utc(double utc_s) {
  const qint64 ms = qint64(std::llround(utc_s * 1000.0));
  const qint64 day = ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
  const QDateTime local(axis_day().date().addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms - day * 86400000)),
                        Qt::LocalTime);
  return local.toMSecsSinceEpoch();
}

// Works from the calendar date and clock as well: subtracting epoch milliseconds would be an hour
// off across a clock change.
double UtcChart::utc_depuis_axe(qint64 axis_ms) {
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(axis_ms, Qt::LocalTime);
  const qint64 days = axis_day().date().daysTo(local.date());
  return double(days) * 86400.0 + local.time().msecsSinceStartOfDay() / 1000.0;
}

UtcChart::UtcChart(const std::string& name, const std::string& title, const std::string& unit, QWidget* parent)
    : QChartView(parent), name_(name) {
  setObjectName(QString::fromStdString(name));
  auto* c = new QChart();
  c->legend()->hide();
  c->setTitle(vcl::to_qt(title + " (" + unit + ")"));
  c->setMargins(QMargins(2, 2, 2, 2));
  x_ = new QDateTimeAxis(c);
  x_->setFormat(QStringLiteral("hh:mm:ss"));
  x_->setTitleText(QStringLiteral("heure UTC"));
  x_->setTickCount(5);
  y_ = new QValueAxis(c);
  y_->setTitleText(vcl::to_qt(unit));
  y_->setLabelFormat(QStringLiteral("%.0f"));
  c->addAxis(x_, Qt::AlignBottom);
  c->addAxis(y_, Qt::AlignLeft);
  setChart(c);
  new_line();
  setRenderHint(QPainter::Antialiasing, false);
  setRubberBand(QChartView::RectangleRubberBand);
  setMinimumSize(160, 120);
  // Set before the signals are connected, so this first range does not pass for the operator's and
  // following stays on.
  x_->setRange(QDateTime::fromMSecsSinceEpoch(axe_depuis_utc(0)), QDateTime::fromMSecsSinceEpoch(axe_depuis_utc(60)));
  y_->setRange(0, 1);
  // The built-in zoom (rubber band) changes the axes: a change that is not
  // ours is the operator's.
  connect(x_, &QDateTimeAxis::rangeChanged, this, [this] {
    if (!setting_range_) hold();
  });
  connect(y_, &QValueAxis::rangeChanged, this, [this] {
    if (!setting_range_) hold();
  });
  refresh_.setSingleShot(true);
  refresh_.setInterval(kRefreshMs);
  connect(&refresh_, &QTimer::timeout, this, [this] { rafraichir(); });
}

QLineSeries* UtcChart::new_line() {
  auto* line = new QLineSeries(chart());
  line->setPen(QPen(QColor(200, 0, 0), 2));
  chart()->addSeries(line);
  line->attachAxis(x_);
  line->attachAxis(y_);
  lines_.push_back(line);
  return line;
}

void UtcChart::ajouter(double utc_s, double value) {
  if (points_.append(utc_s, value)) plus_tard();
}

// With no points left the axes keep their last range and the lines are emptied; a view held by the
// operator is given up too.
void UtcChart::vider() {
  points_.clear();
  follow_ = true;
  rafraichir();
}

// A running timer is left alone: restarting it at each point would put the redraw off for as long
// as points came faster than the interval.
void UtcChart::plus_tard() {
  if (!refresh_.isActive()) refresh_.start();
}

void UtcChart::hold() {
  follow_ = false;
  plus_tard();  // the line for the new range
}

void UtcChart::suivre() {
  follow_ = true;
  rafraichir();
}

void UtcChart::zoomer(double t0, double t1, double y0, double y1) {
  // setRange emits rangeChanged at once, so the flag must be up around both calls.
  setting_range_ = true;
  x_->setRange(QDateTime::fromMSecsSinceEpoch(axe_depuis_utc(t0)), QDateTime::fromMSecsSinceEpoch(axe_depuis_utc(t1)));
  y_->setRange(y0, y1);
  setting_range_ = false;
  follow_ = false;
  rafraichir();
}

double UtcChart::t_min() const { return utc_depuis_axe(x_->min().toMSecsSinceEpoch()); }
double UtcChart::t_max() const { return utc_depuis_axe(x_->max().toMSecsSinceEpoch()); }
double UtcChart::y_min() const { return y_->min(); }
double UtcChart::y_max() const { return y_->max(); }

void UtcChart::suivre_donnees() {
  if (points_.empty()) return;
  double t0 = points_.first_time(), t1 = points_.last_time();
  if (t1 - t0 < 60) t1 = t0 + 60;  // a minute at least, so the first fixes do not fill the width
  double lo = 0, hi = 0;
  points_.value_range(t0, t1, lo, hi);
  // Five percent on each side, and at least 1 so that a constant value still gets some height: 100
  // to 300 shows 90 to 310, a flat 5 shows 4 to 6.
  const double pad = std::max((hi - lo) * 0.05, 1.0);
  setting_range_ = true;
  x_->setRange(QDateTime::fromMSecsSinceEpoch(axe_depuis_utc(t0)), QDateTime::fromMSecsSinceEpoch(axe_depuis_utc(t1)));
  y_->setRange(lo - pad, hi + pad);
  setting_range_ = false;
}

// The axes are fitted first because the range asked of the series is read from them. A pending
// timer is cancelled, as this call does its work.
void UtcChart::rafraichir() {
  refresh_.stop();
  if (follow_) suivre_donnees();
  const int columns = std::max(50, int(chart()->plotArea().width()));
  const std::vector<UtcSeries::Point> shown = points_.visible(t_min(), t_max(), columns, kEcartS);
  // Each stretch between two gaps is a line of its own.
  std::vector<QList<QPointF>> stretches(1);
  vertices_ = 0;
  for (const UtcSeries::Point& p : shown) {
    if (std::isnan(p.y)) {
      if (!stretches.back().isEmpty()) stretches.emplace_back();
      continue;
    }
    stretches.back().append(QPointF(double(axe_depuis_utc(p.t)), p.y));
    ++vertices_;
  }
  if (stretches.size() > 1 && stretches.back().isEmpty()) stretches.pop_back();
  while (lines_.size() < stretches.size()) new_line();
  // Lines are never removed: surplus ones are emptied here and filled again when more gaps come
  // into view.
  for (std::size_t i = 0; i < lines_.size(); ++i)
    lines_[i]->replace(i < stretches.size() ? stretches[i] : QList<QPointF>());
  strokes_ = stretches.front().isEmpty() ? 0 : int(stretches.size());
}

void UtcChart::showEvent(QShowEvent* e) {
  QChartView::showEvent(e);
  rafraichir();
}

// As many time labels as the width holds whole ("hh:mm:ss" takes about 70 pixels).
void UtcChart::resizeEvent(QResizeEvent* e) {
  QChartView::resizeEvent(e);
  x_->setTickCount(std::clamp(width() / 110, 2, 6));
}

void UtcChart::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {  // a pan, not the built-in zoom out
    panning_ = true;
    pan_from_ = e->position().toPoint();
    e->accept();
    return;
  }
  QChartView::mousePressEvent(e);
}

void UtcChart::mouseMoveEvent(QMouseEvent* e) {
  if (panning_) {
    const QPoint now = e->position().toPoint();
    // Each move scrolls by its own step only. x is negated so the curve goes with the cursor: a
    // drag of 10 pixels to the right brings earlier times into view.
    const QPoint d = now - pan_from_;
    pan_from_ = now;
    chart()->scroll(-d.x(), d.y());  // the axes change: hold() follows
    e->accept();
    return;
  }
  QChartView::mouseMoveEvent(e);
}

void UtcChart::mouseReleaseEvent(QMouseEvent* e) {
  // Kept from the base class, which zooms out on a right click while a rubber band is set.
  if (e->button() == Qt::RightButton) {
    panning_ = false;
    e->accept();
    return;
  }
  QChartView::mouseReleaseEvent(e);
}

void UtcChart::mouseDoubleClickEvent(QMouseEvent* e) {
  suivre();
  e->accept();
}

void UtcChart::wheelEvent(QWheelEvent* e) {
  const double steps = e->angleDelta().y() / 120.0;
  if (steps == 0) return;
  const double factor = std::pow(1.25, steps);  // up: closer
  // Zoom about the time under the cursor; the value axis keeps its range.
  const QRectF area = chart()->plotArea();
  const double x = std::clamp((e->position().x() - area.left()) / std::max(area.width(), 1.0), 0.0, 1.0);
  const double t0 = t_min(), t1 = t_max();
  const double at = t0 + (t1 - t0) * x;
  // One notch up gives a factor of 1.25: a view of 0 to 100 s with the cursor a quarter of the way
  // across becomes 5 to 85 s, and 25 s stays under the cursor.
  const double w = (t1 - t0) / factor;
  zoomer(at - w * x, at + w * (1 - x), y_min(), y_max());
  e->accept();
}

}  // namespace vorn
