#include "repaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace vcl {
namespace {

using Clock = std::chrono::steady_clock;

struct Scheduler {
  std::vector<Deferred*> pending;
  QTimer* timer = nullptr;
  QPointer<QWidget> window;
  Clock::time_point last_paint{};
  long paints = 0;

  QTimer& fold_timer() {
    if (timer == nullptr) {
      timer = new QTimer(QCoreApplication::instance());
      timer->setSingleShot(true);
      QObject::connect(timer, &QTimer::timeout, timer, [this] { on_timeout(); });
    }
    return *timer;
  }

  // The controls' new state goes to their widgets, which ask for their own
  // paint: the event loop paints what changed, never the whole window (a
  // window's worth of tabs, labels and charts painted for one label costs a
  // laptop's battery).
  void on_timeout() {
    flush_all();
    if (window) last_paint = Clock::now();
  }

  // A flush soon, at most kRepaintFold after the last paint.
  void arm() {
    if (QCoreApplication::instance() == nullptr) return;
    QTimer& t = fold_timer();
    // Restarting a running timer would let a steady stream of changes postpone the flush without
    // end.
    if (t.isActive()) return;
    auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_paint);
    // With the last paint 15 ms ago the wait is 25 ms; from 40 ms on it is zero.
    auto wait = since >= kRepaintFold ? std::chrono::milliseconds(0) : kRepaintFold - since;
    t.start(wait);
  }
};

Scheduler& scheduler() {
  static Scheduler s;
  return s;
}

}  // namespace

Deferred::~Deferred() {
  if (pending_) {
    // The list holds plain pointers, so a control destroyed while pending must take itself out.
    auto& p = scheduler().pending;
    p.erase(std::remove(p.begin(), p.end(), this), p.end());
  }
}

void Deferred::changed() {
  if (pending_) return;
  pending_ = true;
  scheduler().pending.push_back(this);
  scheduler().arm();
}

void flush_all() {
  auto& s = scheduler();
  // A flush may mark other controls; take the list first.
  std::vector<Deferred*> list;
  list.swap(s.pending);
  for (Deferred* d : list) {
    // Cleared before flush(), so that a change made during it registers the control again, in the
    // new list.
    d->pending_ = false;
    d->flush();
  }
}

void RepaintNow(QWidget* window) {
  auto& s = scheduler();
  if (window != nullptr) s.window = window->window();
  auto now = Clock::now();
  if (now - s.last_paint >= kRepaintFold && s.window) {
    flush_all();
    // Painted now (a replay holds the event loop until its file ends), but
    // only the parts of the window that changed: the paint the event loop
    // would make, made at once.
    QCoreApplication::sendPostedEvents(s.window, QEvent::UpdateRequest);
    s.last_paint = Clock::now();
    ++s.paints;
    return;
  }
  s.arm();
}

long real_paint_count() { return scheduler().paints; }

}  // namespace vcl
