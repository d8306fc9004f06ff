#pragma once
// TMemo: a multi-line text of rows. The rows live in the layer; the widget
// shows them when the window is painted. A row wider than kShownRowLength is
// shown cut, but kept whole in the rows.
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/widgets/controls.h"

class QPlainTextEdit;

namespace vcl {

class TMemo : public TControl {
 public:
  static constexpr std::size_t kShownRowLength = 4096;

  TMemo(QWidget* parent, std::string name);

  int Count() const { return static_cast<int>(rows_.size()); }
  const std::string& Line(int i) const { return rows_.at(static_cast<std::size_t>(i)); }
  const std::vector<std::string>& Lines() const { return rows_; }
  void Add(std::string row);
  void SetLine(int i, std::string row);
  // Appends bytes to the last row (adds a first row when there is none).
  void AppendToLast(std::string_view bytes);
  void Clear();
  // Shows the rows now ("repaint at once", folded like every repaint).
  void Repaint();
  QPlainTextEdit* editor() const;
  void flush() override;

 private:
  std::vector<std::string> rows_;
  // The rows the editor shows, each cut at kShownRowLength: a flush that only
  // changes the last row and adds rows writes just those (the whole text set
  // again would lay out and paint the whole editor at every received block).
  std::vector<std::string> shown_;
  int revision_ = -1;  // the editor's document as the last flush left it
};

}  // namespace vcl
