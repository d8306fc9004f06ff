#pragma once
// TStatusBar: a bar of text panels, counted from 0, left to right.
#include <string>
#include <vector>

#include "platform/vcl/widgets/controls.h"

class QStatusBar;
class QLabel;

namespace vcl {

class TStatusBar : public TControl {
 public:
  struct Panel {
    std::string text;
    int width;  // pixels; a panel grows when its text needs more room
    // Takes the room the other panels leave; without any such panel, the
    // last one does.
    bool stretch = false;
    // Never widens the bar: a longer text is cut at the panel's edge, and its
    // tooltip shows it whole.
    bool clipped = false;
  };
  TStatusBar(QWidget* parent, std::string name, std::vector<Panel> panels);
  int Count() const { return static_cast<int>(panels_.size()); }
  const std::string& Text(int i) const { return panels_.at(static_cast<std::size_t>(i)).text; }
  void SetText(int i, std::string_view text);
  int Width(int i) const { return panels_.at(static_cast<std::size_t>(i)).width; }
  QStatusBar* bar() const;
  void flush() override;

 private:
  std::vector<Panel> panels_;
  std::vector<QLabel*> labels_;
};

}  // namespace vcl
