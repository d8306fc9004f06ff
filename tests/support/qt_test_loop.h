#pragma once
// A QCoreApplication for tests of timers and ports, and a way to run its
// event loop until something happened or a deadline passed.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace comport_test {

inline QCoreApplication& ensure_app() {
  static int argc = 1;
  static char name[] = "test_comport";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
  return *QCoreApplication::instance();
}

// Runs the event loop until `done()` or `timeout_ms`; returns done().
inline bool run_until(const std::function<bool()>& done, int timeout_ms) {
  if (done()) return true;
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  check.start(1);
  QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

// Runs the event loop for `ms` milliseconds.
inline void run_for(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Builds the application before any member that needs it.
struct AppGuard {
  AppGuard() { ensure_app(); }
};

}  // namespace comport_test
