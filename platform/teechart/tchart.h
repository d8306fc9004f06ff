#pragma once
// Strip charts: TChart with its TLineSeries and TFastLineSeries, on Qt Charts.
//
// The points live in each series' PointStore; Qt Charts is handed only what
// the plot's pixel columns can show, and only when the chart is painted.
// Appending a point marks the chart dirty and asks for a paint (once until the
// paint comes); a chart on a hidden page costs one flag test per point.
//
// Texts are Latin-1 byte strings, turned into QString only at the display.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/teechart/point_store.h"

class QWidget;

namespace teechart {

class TChart;

// A font as the chart settings name it.
struct TFontSpec {
  std::string name;  // family, e.g. "Arial"
  TColor color = clBlack;
  bool italic = false;
  bool bold = false;
  int size = 8;  // points
  friend bool operator==(const TFontSpec&, const TFontSpec&) = default;
};

enum class TSeriesKind { Line, FastLine };

// A series of a strip chart: points appended at X = Count().
class TChartSeries {
 public:
  virtual ~TChartSeries();
  TChartSeries(const TChartSeries&) = delete;
  TChartSeries& operator=(const TChartSeries&) = delete;

  const std::string& Name() const { return name_; }
  TSeriesKind Kind() const { return kind_; }
  TChart& ParentChart() const { return *chart_; }

  // Appends a point (value, label text, colour) at X = Count(); returns its index.
  std::size_t AddY(double y, std::string_view label, TColor color);
  // Appends a point without a value: X advances, nothing is drawn, the line
  // breaks there.
  std::size_t AddNull(std::string_view label);
  // Removes every point.
  void Clear();
  std::size_t Count() const { return store_.size(); }

  // Read access, per index (0 <= i < Count()).
  bool IsNull(std::size_t i) const { return store_.is_null(i); }
  double YValue(std::size_t i) const { return store_.value(i); }  // 0 for a null point
  double XValue(std::size_t i) const { return static_cast<double>(i); }
  std::string Label(std::size_t i) const { return store_.label(i); }
  TColor PointColor(std::size_t i) const { return store_.color(i); }

  // The series colour: the line's colour and that of points appended in it.
  TColor SeriesColor() const { return store_.default_color(); }
  void SetSeriesColor(TColor c);
  // Point marks (symbols at the points) and value marks (value texts); the
  // station's series show neither.
  bool PointerVisible() const { return pointer_visible_; }
  bool MarksVisible() const { return marks_visible_; }

  // The text of the last value, as the legend of last values shows it ("" when
  // the series is empty or its last point is null).
  std::string LastValueText() const;

  const PointStore& Store() const { return store_; }

 protected:
  TChartSeries(TChart& chart, std::string name, TSeriesKind kind);

 private:
  friend class TChart;
  TChart* chart_;
  std::string name_;
  TSeriesKind kind_;
  PointStore store_;
  bool pointer_visible_ = false;
  bool marks_visible_ = false;
};

// A line series; its X values ascend and it draws no point symbols.
class TLineSeries : public TChartSeries {
 public:
  TLineSeries(TChart& chart, std::string name) : TChartSeries(chart, std::move(name), TSeriesKind::Line) {}
};

// A fast line series: the same points, drawn as one plain line.
class TFastLineSeries : public TChartSeries {
 public:
  TFastLineSeries(TChart& chart, std::string name)
      : TChartSeries(chart, std::move(name), TSeriesKind::FastLine) {}
};

class TChart {
 public:
  // `name` is the control's name ("Chart_mesure1"); the chart's widget is a
  // child of `parent`.
  explicit TChart(std::string name, QWidget* parent = nullptr);
  ~TChart();
  TChart(const TChart&) = delete;
  TChart& operator=(const TChart&) = delete;

  const std::string& Name() const { return name_; }
  QWidget* widget() const;

  // Series, owned by the chart.
  TLineSeries& AddLineSeries(std::string name);
  TFastLineSeries& AddFastLineSeries(std::string name);
  std::size_t SeriesCount() const { return series_.size(); }
  TChartSeries& Series(std::size_t i) const { return *series_.at(i); }

  // Title lines, shown one under the other as plain text.
  const std::vector<std::string>& TitleLines() const { return title_; }
  void ClearTitle();
  void AddTitleLine(std::string line);
  void SetTitleLines(std::vector<std::string> lines);
  // Footer lines, shown below the plot in the footer font.
  const std::vector<std::string>& FooterLines() const { return footer_; }
  void SetFooterLines(std::vector<std::string> lines);

  // The legend of last values: one entry per series, its last value.
  void SetLegendVisible(bool visible);
  bool LegendVisible() const { return legend_; }
  // The entries the legend shows, as painted last.
  std::vector<std::string> LegendEntries() const;

  // The look.
  void SetView3D(bool on) { view3d_ = on; }  // only the two-dimensional view is drawn
  bool View3D() const { return view3d_; }
  void SetFloorColor(TColor c) { floor_color_ = c; }  // the floor shows in 3-D views only
  TColor FloorColor() const { return floor_color_; }
  void SetBackWallColor(TColor c);
  TColor BackWallColor() const;  // as the plot area is painted
  void SetFooterFont(const TFontSpec& font);
  TFontSpec FooterFont() const;  // as the footer is painted
  // The settings every strip chart of the station shares: two-dimensional,
  // no legend, white floor, pale yellow back wall (8454143), footer font red
  // italic "Arial", and every series red without point or value marks.
  void ApplyStripChartLook();

  // Left axis: automatic (the values' minimum to maximum) or fixed.
  void SetLeftAxisFixed(double minimum, double maximum);
  void SetLeftAxisAutomatic();
  bool LeftAxisAutomatic() const { return left_auto_; }
  // The range of the left and bottom axes as painted last. A date-time bottom
  // axis gives its range in days since 30/12/1899.
  double LeftAxisMinimum() const;
  double LeftAxisMaximum() const;
  double BottomAxisMinimum() const;
  double BottomAxisMaximum() const;

  // Bottom axis of date-times (days since 30/12/1899, local time): its labels
  // take `format` (d, dd, MM, yy, yyyy, hh, mm, ss) and are at least
  // `increment` days apart.
  void SetBottomAxisDateTime(std::string format, double increment);
  bool BottomAxisDateTime() const { return date_time_; }
  const std::string& BottomAxisFormat() const { return date_format_; }
  double BottomAxisIncrement() const { return date_increment_; }
  // How the bottom axis writes the date-time `days`.
  std::string BottomAxisText(double days) const;
  // Number of labels on the date-time bottom axis, as painted last.
  int BottomAxisTickCount() const;

  // Painting. The chart is dirty once a series, title or setting changed
  // since the last paint; the paint brings Qt Charts up to date first.
  bool Dirty() const { return dirty_; }
  // Brings Qt Charts up to date now (what a paint does first); nothing when
  // the chart is not dirty.
  void Refresh();
  // Vertices handed to Qt Charts by the last refresh, all series together.
  std::size_t PaintedVertexCount() const { return painted_vertices_; }
  // Refreshes done (each one a sync of Qt Charts with the point stores).
  std::size_t RefreshCount() const { return refreshes_; }
  // Pixel columns of the plot area at the last refresh.
  int PlotColumns() const { return columns_; }

  // Marks the chart dirty and asks for a paint (once until it comes).
  void Changed();

 private:
  class View;
  struct Impl;
  void AttachSeries(TChartSeries& s);
  void SyncSeries(std::size_t index);

  std::string name_;
  std::unique_ptr<Impl> qt_;
  std::vector<std::unique_ptr<TChartSeries>> series_;
  std::vector<std::string> title_;
  std::vector<std::string> footer_;
  bool legend_ = false;
  bool view3d_ = true;
  TColor floor_color_ = clWhite;
  bool left_auto_ = true;
  double left_min_ = 0, left_max_ = 0;
  bool date_time_ = false;
  std::string date_format_;
  double date_increment_ = 0;
  bool dirty_ = true;
  std::size_t painted_vertices_ = 0;
  std::size_t refreshes_ = 0;
  int columns_ = 0;
};

}  // namespace teechart
