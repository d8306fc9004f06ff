#pragma once
// A chart of one quantity against UTC time, for the page "Vol": the bottom
// axis shows the UTC time of day, the left axis the value and its unit.
//
// It follows the newest fixes (the whole flight in view) until the operator
// zooms (a rectangle drawn with the left button, or the wheel) or pans (a
// drag with the right button): from then on new fixes change nothing of
// the view, and a double-click or suivre() goes back to following. Points are
// kept in a UtcSeries, and Qt Charts gets only what the plot's pixel columns
// of the range in view can show, at most five times a second. Fixes more
// than 30 s apart are not joined: the line shows the payload's silence.
#include <QChartView>
#include <QTimer>
#include <string>
#include <vector>

#include "app/utc_series.h"

class QLineSeries;
class QDateTimeAxis;
class QValueAxis;

namespace vorn {

class UtcChart : public QChartView {
  Q_OBJECT

 public:
  // `title` names the quantity and `unit` its unit ("altitude", "m").
  UtcChart(const std::string& name, const std::string& title, const std::string& unit, QWidget* parent = nullptr);

  const std::string& Name() const { return name_; }
  // A point at `utc_s` seconds (unwrapped: 86400 and more after midnight).
  void ajouter(double utc_s, double value);
  void vider();
  const UtcSeries& points() const { return points_; }

  // Following the newest data (true) or holding the operator's view.
  bool suivi() const { return follow_; }
  void suivre();
  // Shows [t0, t1] x [y0, y1] and holds it, as a zoom by the operator does.
  void zoomer(double t0, double t1, double y0, double y1);

  // The range in view: UTC seconds, and values.
  double t_min() const;
  double t_max() const;
  double y_min() const;
  double y_max() const;
  // Brings the plotted line up to date now (what the timer does).
  void rafraichir();
  int sommets() const { return vertices_; }  // vertices handed to Qt Charts at the last refresh
  int traits() const { return strokes_; }    // pieces of line drawn at the last refresh (one per stretch without a gap)
  // Neighbouring fixes farther apart than this are drawn with a gap between them.
  static constexpr double kEcartS = 30.0;

  // UTC seconds <-> the bottom axis's value (the axis writes local times: the
  // value is the local time whose clock reads the UTC time).
  static qint64 axe_depuis_utc(double utc_s);
  static double utc_depuis_axe(qint64 axis_ms);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void hold();         // the operator moved the view: stop following
  void plus_tard();    // a refresh soon (coalesced)
  void suivre_donnees();  // the axes to the data's extent

  std::string name_;
  UtcSeries points_;
  QLineSeries* new_line();
  std::vector<QLineSeries*> lines_;  // one per stretch without a gap (the first always there)
  QDateTimeAxis* x_ = nullptr;
  QValueAxis* y_ = nullptr;
  QTimer refresh_;
  bool follow_ = true;
  bool panning_ = false;
  bool setting_range_ = false;  // our own change of the axes, not the operator's
  QPoint pan_from_;
  int vertices_ = 0;
  int strokes_ = 0;
};

}  // namespace vorn
