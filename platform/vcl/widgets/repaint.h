#pragma once
// Deferred display and folded repaints.
//
// The station writes its controls many times per received line, but the eye
// needs at most a few paints a second. Controls therefore keep their state
// (captions, memo rows) in the layer and hand it to Qt only when the window is
// painted. "Repaint at once" is honoured without painting more often than the
// eye needs: a request within kRepaintFold of the last real paint is folded
// into the next one, and the last state is always painted when the work ends.
#include <chrono>

class QWidget;

namespace vcl {

inline constexpr std::chrono::milliseconds kRepaintFold{40};

// A control whose state reaches its Qt widget later.
class Deferred {
 public:
  virtual ~Deferred();
  // Hands the pending state to the widget.
  virtual void flush() = 0;

 protected:
  // Registers the control for the next flush (once until flushed).
  void changed();

 private:
  friend void flush_all();
  bool pending_ = false;
};

// Hands every pending state to its widget now.
void flush_all();

// Paints what changed in the window of `window` synchronously (the
// controls' pending state first) when the last real paint is kRepaintFold
// old or more; otherwise makes sure that a paint follows within kRepaintFold.
// What did not change is not painted again.
void RepaintNow(QWidget* window);

// How many real (synchronous) paints RepaintNow has made; for tests.
long real_paint_count();

}  // namespace vcl
