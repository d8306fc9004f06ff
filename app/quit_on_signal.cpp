/*
 * Carries termination signals into the Qt event loop through a non-blocking pipe: the handler
 * writes to the end kept in a global, and a notifier owned by the application drains the other end
 * and quits.
 */
#include "app/quit_on_signal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace vorn {
namespace {

int g_write_end = -1;

extern "C" void on_termination_signal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_write_end, &byte, 1);  // a full pipe already holds a wake-up
}

}  // namespace

bool quit_on_termination_signals(QCoreApplication& app) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  // Set before the handlers are installed, as a signal may arrive at once.
  g_write_end = fds[1];
  auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [fd = fds[0]] {
    char bytes[16];
    // O_NONBLOCK ends this loop: reading the emptied pipe fails instead of waiting.
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
    QCoreApplication::quit();
  });
  struct sigaction sa {};
  sa.sa_handler = on_termination_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  return true;
}

}  // namespace vorn
