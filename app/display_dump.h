#pragma once
// The state of the displays as one JSON object (UTF-8): labels, buttons,
// memos, status panels, chart titles, series points, the XY chart and the
// station-wide counters. Text from the link or from files is written as the
// Latin-1 character of each byte.
//
// The dump is written as a stream: what the displays hold is read as it is
// written, and nothing but a buffer of the text is held, however many points
// the charts have.
#include <QJsonObject>
#include <string>

class TXYChart;
class TCarte;

namespace vorn {

class JsonStream;
struct TextesPanneau;
class TForm1;

// Writes the dump to `out` (the whole text: finish() is the caller's).
void write_display_dump(const TForm1& form, JsonStream& out);
// Writes the dump to `path`; false with `error` set when it cannot.
bool write_display_dump(const TForm1& form, const std::string& path, std::string& error);
// The dump read back as an object (for checks; it holds the whole dump).
QJsonObject display_dump(const TForm1& form);

// The XY chart part of the dump.
void write_xy_chart_dump(const TXYChart& chart, JsonStream& out);
// The map's part (the page "Carte"), with its panel's texts and geo: URIs
// when there is a panel.
void write_carte_dump(const TCarte& carte, const TextesPanneau* panneau, JsonStream& out);

}  // namespace vorn
