/*
 * Keeps a Qt Charts chart in step with the series' point stores, doing the costly work only when a
 * paint needs it. Setters record state or pass it to Qt, then call Changed, which sets the dirty
 * flag and asks for one paint. The view's paint event calls Refresh, which sets titles, margins
 * and axis ranges, then lets SyncSeries hand over the decimated vertices for the plot's current
 * width. Getters that read Qt objects, such as the axis ranges, therefore show the last refresh,
 * not the changes waiting for the next. The list of Qt series in Impl runs parallel to the chart's
 * own series, index by index.
 */
#include "platform/teechart/tchart.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFont>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPaintEvent>
#include <QPen>
#include <QPointer>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "text/number_text.h"

namespace teechart {

namespace {

QString latin1(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

std::string bytes(const QString& s) {
  const QByteArray b = s.toLatin1();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Red is the lowest byte, the reverse of Qt's own packed colours: 0x0000FF gives red 255, green 0,
// blue 0.
QColor qcolor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
TColor tcolor(const QColor& c) { return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16)); }

// Qt Charts reads titles as rich text: lines of bytes become escaped HTML, so
// that a "<" from a file shows as "<", and blanks are kept.
QString plain_html(const std::vector<std::string>& lines) {
  QString html;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) html += QLatin1String("<br>");
    // Escaping comes before the blanks are replaced; the other way round the "&" of each "&nbsp;"
    // would itself be escaped and show as text.
    QString line = latin1(lines[i]).toHtmlEscaped();
    line.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
    html += line;
  }
  return html;
}

// The footer is a plain text item, so its lines are joined by newlines and need no escaping.
QString joined(const std::vector<std::string>& lines) {
  QString s;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) s += QLatin1Char('\n');
    s += latin1(lines[i]);
  }
  return s;
}

// Date-times of the platform: days since 30/12/1899, local time.
const QDate kDayZero(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

// Rounding down keeps the time of day positive before day zero too: -0.25 splits into day -1 and
// 0.75 of a day, which is 29/12/1899 18:00.
QDateTime date_time_of(double days) {
  const double whole = std::floor(days);
  // Rounding can give the full 86400000 ms, which a QTime cannot hold; adding the milliseconds to
  // midnight copes with it.
  const auto ms = static_cast<int>(std::llround((days - whole) * kMsPerDay));
  QDateTime dt(kDayZero.addDays(static_cast<qint64>(whole)), QTime(0, 0));
  return dt.addMSecs(ms);
}

// Whole days come from the calendar date and the fraction from the clock time: 02/01/1900 06:00
// gives 3.25.
double days_of(const QDateTime& dt) {
  return static_cast<double>(kDayZero.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / kMsPerDay;
}

// At most this many Qt series draw one of ours; further breaks of the line
// are joined into the last one.
constexpr std::size_t kMaxSegments = 64;

}  // namespace

// ---------------------------------------------------------------------------

class TChart::View : public QChartView {
 public:
  View(TChart& owner, QChart* chart, QWidget* parent) : QChartView(chart, parent), owner_(owner) {
    // The chart decides when the view repaints (Changed): Qt Charts' own
    // scene updates while it is brought up to date would paint twice.
    setViewportUpdateMode(QGraphicsView::NoViewportUpdate);
    setRenderHint(QPainter::Antialiasing, false);
    setFrameShape(QFrame::NoFrame);
  }

 protected:
  // The refresh has to come first, so that the scene painted below already holds the latest
  // points; it returns at once when nothing changed.
  void paintEvent(QPaintEvent* e) override {
    owner_.Refresh();
    QChartView::paintEvent(e);
  }
  void resizeEvent(QResizeEvent* e) override {
    QChartView::resizeEvent(e);
    owner_.dirty_ = true;  // other pixel columns; the resize paints anyway
  }

 private:
  TChart& owner_;
};

// The pointers here do not own: the view owns the chart, which owns the axes, the footer and the
// Qt series. Once the chart is built, exactly one of axis_x and axis_date is set, and axis_bottom
// picks that one.
struct TChart::Impl {
  QChart* chart = nullptr;
  QPointer<View> view;  // null once its parent has deleted it
  QValueAxis* axis_y = nullptr;
  QValueAxis* axis_x = nullptr;        // plain bottom axis
  QDateTimeAxis* axis_date = nullptr;  // date-time bottom axis, when set
  QGraphicsSimpleTextItem* footer = nullptr;
  std::vector<std::vector<QLineSeries*>> segments;  // per series, the Qt series drawing it
  QAbstractAxis* axis_bottom() const {
    return axis_date ? static_cast<QAbstractAxis*>(axis_date) : static_cast<QAbstractAxis*>(axis_x);
  }
};

// ---------------------------------------------------------------------------

TChartSeries::TChartSeries(TChart& chart, std::string name, TSeriesKind kind)
    : chart_(&chart), name_(std::move(name)), kind_(kind) {}

TChartSeries::~TChartSeries() = default;

std::size_t TChartSeries::AddY(double y, std::string_view label, TColor color) {
  store_.append(y, label, color);
  chart_->Changed();
  return store_.size() - 1;
}

std::size_t TChartSeries::AddNull(std::string_view label) {
  // A null point takes the series colour, so it adds no entry to the store's list of other
  // colours.
  store_.append_null(label, store_.default_color());
  chart_->Changed();
  return store_.size() - 1;
}

void TChartSeries::Clear() {
  store_.clear();
  chart_->Changed();
}

void TChartSeries::SetSeriesColor(TColor c) {
  store_.set_default_color(c);
  chart_->Changed();
}

std::string TChartSeries::LastValueText() const {
  const std::size_t n = store_.size();
  // The null test matters because value() gives 0 for a null point, which would read as a measured
  // 0. Testing n first keeps n - 1 from wrapping round on an empty series.
  if (n == 0 || store_.is_null(n - 1)) return {};
  return vcl::general_text(vcl::round_to_decimals(store_.value(n - 1), 3));
}

// ---------------------------------------------------------------------------

TChart::TChart(std::string name, QWidget* parent) : name_(std::move(name)), qt_(std::make_unique<Impl>()) {
  auto* chart = new QChart;
  qt_->chart = chart;
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setBackgroundRoundness(0);
  chart->setDropShadowEnabled(false);
  // These are the margins Refresh computes without a footer, so a chart that has none keeps them
  // as they are.
  chart->setMargins(QMargins(4, 4, 4, 4));
  chart->legend()->setVisible(false);
  chart->legend()->setAlignment(::Qt::AlignRight);

  qt_->axis_y = new QValueAxis;
  qt_->axis_y->setLabelFormat(QStringLiteral("%.6g"));
  qt_->axis_x = new QValueAxis;
  qt_->axis_x->setLabelFormat(QStringLiteral("%.6g"));
  chart->addAxis(qt_->axis_x, ::Qt::AlignBottom);
  chart->addAxis(qt_->axis_y, ::Qt::AlignLeft);

  qt_->footer = new QGraphicsSimpleTextItem(chart);
  qt_->footer->setVisible(false);

  qt_->view = new View(*this, chart, parent);  // the view owns the chart
}

TChart::~TChart() {
  // The widget (and with it the Qt chart) goes with the chart, unless its
  // parent took it already.
  delete qt_->view.data();
}

// Gives null once a parent widget has destroyed the view.
QWidget* TChart::widget() const { return qt_->view; }

TLineSeries& TChart::AddLineSeries(std::string name) {
  auto s = std::make_unique<TLineSeries>(*this, std::move(name));
  auto& ref = *s;
  // The series is held by pointer, so the reference returned stays valid when series_ grows.
  series_.push_back(std::move(s));
  AttachSeries(ref);
  return ref;
}

TFastLineSeries& TChart::AddFastLineSeries(std::string name) {
  auto s = std::make_unique<TFastLineSeries>(*this, std::move(name));
  auto& ref = *s;
  series_.push_back(std::move(s));
  AttachSeries(ref);
  return ref;
}

// Adds the empty list that keeps segments as long as series_. The Qt series themselves are created
// by the first SyncSeries for that index.
void TChart::AttachSeries(TChartSeries&) {
  qt_->segments.emplace_back();
  Changed();
}

void TChart::Changed() {
  // A thousand points added between two paints ask for one update only. The flag starts out true,
  // so filling a chart before its first paint asks for none; showing the widget paints it anyway.
  if (dirty_) return;
  dirty_ = true;
  if (qt_->view) qt_->view->viewport()->update();
}

// Titles and footer ----------------------------------------------------------

void TChart::ClearTitle() {
  title_.clear();
  Changed();
}

void TChart::AddTitleLine(std::string line) {
  title_.push_back(std::move(line));
  Changed();
}

void TChart::SetTitleLines(std::vector<std::string> lines) {
  title_ = std::move(lines);
  Changed();
}

void TChart::SetFooterLines(std::vector<std::string> lines) {
  footer_ = std::move(lines);
  Changed();
}

// Legend and look ------------------------------------------------------------

void TChart::SetLegendVisible(bool visible) {
  legend_ = visible;
  Changed();
}

std::vector<std::string> TChart::LegendEntries() const {
  std::vector<std::string> out;
  if (!qt_->chart->legend()->isVisible()) return out;
  // The hidden markers belong to the additional Qt series of a broken line; skipping them leaves
  // one entry for each series.
  for (QLegendMarker* m : qt_->chart->legend()->markers())
    if (m->isVisible()) out.push_back(bytes(m->label()));
  return out;
}

void TChart::SetBackWallColor(TColor c) {
  // The brush goes to Qt at once, but the view ignores scene updates, so the new colour shows only
  // through the paint that Changed asks for.
  qt_->chart->setPlotAreaBackgroundBrush(QBrush(qcolor(c)));
  qt_->chart->setPlotAreaBackgroundVisible(true);
  Changed();
}

TColor TChart::BackWallColor() const {
  // Until a wall colour is set, the plot area shows the background of the chart behind it.
  if (!qt_->chart->isPlotAreaBackgroundVisible()) return tcolor(qt_->chart->backgroundBrush().color());
  return tcolor(qt_->chart->plotAreaBackgroundBrush().color());
}

void TChart::SetFooterFont(const TFontSpec& font_spec) {
  QFont font(latin1(font_spec.name), font_spec.size);
  font.setItalic(font_spec.italic);
  font.setBold(font_spec.bold);
  // A new font changes the height of the footer text; the next Refresh measures it again and
  // adapts the bottom margin.
  qt_->footer->setFont(font);
  qt_->footer->setBrush(QBrush(qcolor(font_spec.color)));
  Changed();
}

TFontSpec TChart::FooterFont() const {
  const QFont f = qt_->footer->font();
  TFontSpec font_spec;
  font_spec.name = bytes(f.family());
  font_spec.color = tcolor(qt_->footer->brush().color());
  font_spec.italic = f.italic();
  font_spec.bold = f.bold();
  font_spec.size = f.pointSize();
  return font_spec;
}

void TChart::ApplyStripChartLook() {
  SetView3D(false);
  SetLegendVisible(false);
  SetFloorColor(clWhite);
  SetBackWallColor(8454143);  // red 255, green 255, blue 128
  SetFooterFont(TFontSpec{"Arial", clRed, true, false, 8});
  // Reaches only the series present now; one added later keeps its own defaults.
  for (auto& s : series_) {
    s->SetSeriesColor(clRed);
    s->pointer_visible_ = false;
    s->marks_visible_ = false;
  }
}

// Axes -------------------------------------------------------------------------

void TChart::SetLeftAxisFixed(double minimum, double maximum) {
  left_auto_ = false;
  left_min_ = minimum;
  left_max_ = maximum;
  Changed();
}

void TChart::SetLeftAxisAutomatic() {
  left_auto_ = true;
  Changed();
}

double TChart::LeftAxisMinimum() const { return qt_->axis_y->min(); }
double TChart::LeftAxisMaximum() const { return qt_->axis_y->max(); }

double TChart::BottomAxisMinimum() const {
  if (qt_->axis_date) return days_of(qt_->axis_date->min());
  return qt_->axis_x->min();
}

double TChart::BottomAxisMaximum() const {
  if (qt_->axis_date) return days_of(qt_->axis_date->max());
  return qt_->axis_x->max();
}

void TChart::SetBottomAxisDateTime(std::string format, double increment) {
  date_time_ = true;
  date_format_ = std::move(format);
  date_increment_ = increment;
  // The axis is swapped on the first call only; later calls just change the format and increment.
  if (!qt_->axis_date) {
    auto* axis = new QDateTimeAxis;
    qt_->chart->removeAxis(qt_->axis_x);  // detaches it from the series too
    // The axis must belong to the chart before series can attach to it. Qt series created later
    // get it from axis_bottom.
    qt_->chart->addAxis(axis, ::Qt::AlignBottom);
    for (auto& segs : qt_->segments)
      for (QLineSeries* seg : segs) seg->attachAxis(axis);
    // Removing an axis from the chart hands its ownership back, so it is deleted here. The null
    // pointer then makes axis_bottom and Refresh turn to the date-time axis.
    delete qt_->axis_x;
    qt_->axis_x = nullptr;
    qt_->axis_date = axis;
  }
  qt_->axis_date->setFormat(latin1(date_format_));
  Changed();
}

std::string TChart::BottomAxisText(double days) const {
  const QString format = qt_->axis_date ? qt_->axis_date->format() : latin1(date_format_);
  return bytes(date_time_of(days).toString(format));
}

int TChart::BottomAxisTickCount() const { return qt_->axis_date ? qt_->axis_date->tickCount() : 0; }

// Painting -----------------------------------------------------------------------

void TChart::SyncSeries(std::size_t index) {
  TChartSeries& s = *series_[index];
  auto& segs = qt_->segments[index];
  const Polylines lines = s.store_.decimate(columns_);
  // At least one, so that an empty series still has a Qt series to carry its name and legend
  // entry.
  const std::size_t wanted = std::max<std::size_t>(1, std::min(lines.size(), kMaxSegments));

  while (segs.size() < wanted) {
    auto* seg = new QLineSeries;
    seg->setPointsVisible(false);
    seg->setPointLabelsVisible(false);
    // Axes and legend markers exist for a series only once it is in the chart, so adding it comes
    // before the steps below.
    qt_->chart->addSeries(seg);
    seg->attachAxis(qt_->axis_bottom());
    seg->attachAxis(qt_->axis_y);
    // Only the first Qt series of ours stands in the legend.
    if (segs.size() > 0)
      for (QLegendMarker* m : qt_->chart->legend()->markers(seg)) m->setVisible(false);
    segs.push_back(seg);
  }

  // The whole line takes the series colour; the colours of single points are not used for drawing.
  const QColor color = qcolor(s.SeriesColor());
  // Days since 30/12/1899 to the date-time axis' milliseconds, or plain X.
  double x0 = 0, x_scale = 1;
  if (date_time_) {
    // Day zero is taken in local time, as the axis range in Refresh is, so points and axis share
    // one origin. A vertex at x = 1.5 lands 129600000 ms after it.
    x0 = static_cast<double>(date_time_of(0).toMSecsSinceEpoch());
    x_scale = kMsPerDay;
  }
  for (std::size_t k = 0; k < segs.size(); ++k) {
    QList<QPointF> pts;
    if (k < lines.size()) {
      // With 70 stretches wanted is 64: Qt series 0 to 62 take one stretch each and number 63
      // takes stretches 63 to 69, with lines drawn across the gaps between them.
      const std::size_t last = (k + 1 == wanted) ? lines.size() : k + 1;
      for (std::size_t j = k; j < last; ++j)
        for (const Vertex& v : lines[j]) pts.append(QPointF(x0 + v.x * x_scale, v.y));
    }
    painted_vertices_ += static_cast<std::size_t>(pts.size());
    QLineSeries* seg = segs[k];
    if (seg->pen().color() != color || seg->pen().width() != 1) {
      QPen pen(color);
      pen.setWidth(1);
      pen.setCosmetic(true);
      seg->setPen(pen);
    }
    // Replacing the list in one call makes Qt Charts update once instead of at each point.
    seg->replace(pts);
  }
  // The legend shows the name of a Qt series, and only the first one has a visible marker, so the
  // last value goes there.
  segs.front()->setName(latin1(s.LastValueText()));
}

void TChart::Refresh() {
  if (!dirty_) return;
  // Cleared before the work, so that a change arriving during it marks the chart for another
  // paint.
  dirty_ = false;
  ++refreshes_;
  QChart* chart = qt_->chart;

  // Titles, legend and footer change the layout: set only what changed.
  const QString title = plain_html(title_);
  if (chart->title() != title) chart->setTitle(title);
  if (chart->legend()->isVisible() != legend_) chart->legend()->setVisible(legend_);
  const bool footer = !footer_.empty();
  const QString footer_text = joined(footer_);
  if (qt_->footer->text() != footer_text) qt_->footer->setText(footer_text);
  qt_->footer->setVisible(footer);
  // Measured after the text is set, and rounded up so that the last pixel row has room: a height
  // of 13.2 gives 14 and a bottom margin of 18.
  const int footer_height = footer ? static_cast<int>(std::ceil(qt_->footer->boundingRect().height())) : 0;
  const QMargins margins(4, 4, 4, 4 + footer_height);
  if (chart->margins() != margins) chart->setMargins(margins);

  // Axis ranges from the points (X: 0 to the last index).
  std::size_t n = 0;
  MinMax values;
  for (const auto& s : series_) {
    n = std::max(n, s->Count());
    values.add(s->store_.all());
  }
  // Zero or one point would give an axis without length, so it then runs from 0 to 1; 500 points
  // give 0 to 499.
  const double x_max = n > 1 ? static_cast<double>(n - 1) : 1.0;
  double y_min = left_min_, y_max = left_max_;
  // Without values the axis runs from 0 to 1. When all values are equal, say 5, it runs from 4 to
  // 6, which puts the flat line at mid-height.
  if (left_auto_) {
    if (values.empty()) {
      y_min = 0;
      y_max = 1;
    } else if (values.min == values.max) {
      y_min = values.min - 1;
      y_max = values.max + 1;
    } else {
      y_min = values.min;
      y_max = values.max;
    }
  }
  qt_->axis_y->setRange(y_min, y_max);
  if (qt_->axis_date) {
    qt_->axis_date->setRange(date_time_of(0), date_time_of(x_max));
  } else {
    qt_->axis_x->setRange(0, x_max);
  }

  // The plot's pixel columns once titles and axes have their room; a second
  // pass when the axis labels changed that room.
  for (int pass = 0; pass < 2; ++pass) {
    // Forces the layout now; otherwise plotArea would still give the width from before the changes
    // above.
    if (chart->layout()) chart->layout()->activate();
    const int columns = std::max(1, static_cast<int>(std::floor(chart->plotArea().width())));
    // The second pass is skipped when the width held. There is no third, so labels and width
    // cannot keep changing each other in a loop.
    if (pass == 1 && columns == columns_) break;
    columns_ = columns;
    if (qt_->axis_date) {
      // Labels at least `increment` apart, and about 80 pixels apart.
      const int by_width = std::max(2, columns_ / 80);
      // For 800 columns by_width is 10. With x_max 6, an increment of 1 gives 7 labels, while 0.5
      // gives 13, cut to 10. The clamp works on doubles, so a tiny increment cannot overflow the
      // int.
      const double by_increment =
          date_increment_ > 0 ? std::floor(x_max / date_increment_) + 1 : static_cast<double>(by_width);
      qt_->axis_date->setTickCount(static_cast<int>(std::clamp<double>(by_increment, 2, by_width)));
    }
    // Reset in each pass, so that the count covers only the vertices of the last one.
    painted_vertices_ = 0;
    for (std::size_t i = 0; i < series_.size(); ++i) SyncSeries(i);
  }
  if (chart->layout()) chart->layout()->activate();

  if (footer) {
    // Done after the final layout, when the chart's size is settled. The footer is centred in the
    // strip that the enlarged bottom margin left free.
    const QRectF area = chart->geometry();
    const QRectF box = qt_->footer->boundingRect();
    qt_->footer->setPos((area.width() - box.width()) / 2, area.height() - box.height() - 4);
  }
}

}  // namespace teechart
