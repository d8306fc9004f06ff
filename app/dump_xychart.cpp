#include <QJsonArray>

#include "app/display_dump.h"
#include "platform/vcl/widgets/controls.h"
#include "xychart/xy_chart.h"

namespace vorn {

QJsonObject xy_chart_dump(const TXYChart& c) {
  QJsonObject o;
  o.insert(QStringLiteral("Caption"), vcl::to_qt(c.Caption()));
  o.insert(QStringLiteral("LeftCaption"), vcl::to_qt(c.LeftCaption()));
  o.insert(QStringLiteral("BottomCaption"), vcl::to_qt(c.BottomCaption()));
  o.insert(QStringLiteral("AutoRange"), QString::fromLatin1(AutoRangeName(c.AutoRange())));
  o.insert(QStringLiteral("AutoGap"), QString::fromLatin1(AutoGapName(c.AutoGap())));
  o.insert(QStringLiteral("MinX"), c.MinX());
  o.insert(QStringLiteral("MaxX"), c.MaxX());
  o.insert(QStringLiteral("MinY"), c.MinY());
  o.insert(QStringLiteral("MaxY"), c.MaxY());
  o.insert(QStringLiteral("CurMinX"), c.CurMinX());
  o.insert(QStringLiteral("CurMaxX"), c.CurMaxX());
  o.insert(QStringLiteral("CurMinY"), c.CurMinY());
  o.insert(QStringLiteral("CurMaxY"), c.CurMaxY());
  QJsonArray series;
  for (int i = 0; i < c.SerieCount(); ++i) {
    QJsonArray points;
    for (const TXYObject& p : c.Series(i).points()) points.append(QJsonArray{p.X, p.Y});
    series.append(points);
  }
  o.insert(QStringLiteral("series"), series);
  return o;
}

}  // namespace vorn
