#pragma once
// The state of the displays as one JSON object (UTF-8): labels, buttons,
// memos, status panels, chart titles, series points, the XY chart and the
// station-wide counters. Text from the link or from files is written as the
// Latin-1 character of each byte.
#include <QJsonObject>
#include <string>

class TXYChart;

namespace vorn {

class TForm1;

QJsonObject display_dump(const TForm1& form);
// Writes the dump to `path`; false with `error` set when it cannot.
bool write_display_dump(const TForm1& form, const std::string& path, std::string& error);

// The XY chart part of the dump.
QJsonObject xy_chart_dump(const TXYChart& chart);

}  // namespace vorn
