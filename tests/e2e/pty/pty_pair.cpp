/*
 * Plays the far end of a serial line through the master of a pseudo-terminal, and swaps the
 * symbolic link that can name its slave. A test waits until the slave is in raw mode, then writes
 * and reads; the master never blocks, so each transfer waits in short polls and keeps its own time
 * limit. Closing the master sets it to -1, which the other methods take as closed.
 */
#include "tests/e2e/pty/pty_pair.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace pty_test {

using Clock = std::chrono::steady_clock;

Pty::Pty() {
  int slave = -1;
  char name[256] = {};
  if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) {
    master_ = -1;
    return;
  }
  ::close(slave);  // the slave stays usable while the master is open
  slave_path_ = name;
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Not inherited by a child: a copy of the master in the program under test
  // would keep the far side open after the test closed it.
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
}

Pty::~Pty() { close_master(); }

void Pty::close_master() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

bool Pty::raw() const {
  // The master reads the terminal settings of its slave.
  termios t{};
  // A new terminal normally has both flags set, so finding both cleared shows that a program has
  // opened the slave and configured it.
  return master_ >= 0 && ::tcgetattr(master_, &t) == 0 && (t.c_lflag & ICANON) == 0 && (t.c_iflag & ICRNL) == 0;
}

bool Pty::wait_until_opened(int timeout_ms) const {
  const auto start = Clock::now();
  while (!raw()) {
    if (Clock::now() - start > std::chrono::milliseconds(timeout_ms)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The timeout runs from the last accepted byte, not from the call: with 10000 ms, a reader that
// makes room every 9 seconds never trips it.
bool Pty::write_all(std::string_view bytes, int timeout_ms) {
  auto since_progress = Clock::now();
  while (!bytes.empty()) {
    if (master_ < 0) return false;
    const ssize_t n = ::write(master_, bytes.data(), std::min<std::size_t>(bytes.size(), 65536));
    if (n > 0) {
      bytes.remove_prefix(std::size_t(n));
      since_progress = Clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (Clock::now() - since_progress > std::chrono::milliseconds(timeout_ms)) return false;
    // Waits at most 100 ms at a time, so the timeout above is checked again even if no room comes.
    pollfd p{master_, POLLOUT, 0};
    ::poll(&p, 1, 100);
  }
  return true;
}

std::string Pty::read_some(std::size_t want, int quiet_ms) {
  std::string out;
  char buf[65536];
  while (out.size() < want) {
    pollfd p{master_, POLLIN, 0};
    // Each poll gets the full quiet_ms again, so steady input can make the call last much longer.
    // A hang-up with nothing left to read also ends it.
    if (::poll(&p, 1, quiet_ms) <= 0 || (p.revents & POLLIN) == 0) break;
    const ssize_t n = ::read(master_, buf, std::min(sizeof buf, want - out.size()));
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;
    out.append(buf, std::size_t(n));
  }
  return out;
}

std::string Pty::read_for(std::size_t want, int ms) {
  std::string out;
  char buf[4096];
  QElapsedTimer t;
  t.start();
  while (out.size() < want && t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    pollfd p{master_, POLLIN, 0};
    // Unlike read_some, silence does not end the loop; it goes on serving Qt events until the time
    // is up.
    if (::poll(&p, 1, 5) <= 0 || (p.revents & POLLIN) == 0) continue;
    // Reads a whole buffer, so the result may be longer than want.
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;
    out.append(buf, std::size_t(n));
  }
  return out;
}

bool point_link_to(const std::string& link, const std::string& target) {
  // The link is built under a side name, after removing any leftover that would make symlink fail,
  // then renamed over the old one, so the name never goes missing.
  const std::string tmp = link + ".new";
  ::unlink(tmp.c_str());
  return ::symlink(target.c_str(), tmp.c_str()) == 0 && ::rename(tmp.c_str(), link.c_str()) == 0;
}

}  // namespace pty_test
