#include "tools/vorn-sim/link.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace vornsim {
namespace {

speed_t speed_constant(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B9600;
  }
}

void make_raw(int fd, int baud) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  cfsetispeed(&t, speed_constant(baud));
  cfsetospeed(&t, speed_constant(baud));
  tcsetattr(fd, TCSANOW, &t);
}

std::string errno_text() { return std::strerror(errno); }

}  // namespace

double monotonic_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void sleep_seconds(double s) {
  if (s <= 0) return;
  timespec ts{static_cast<time_t>(s), static_cast<long>((s - static_cast<double>(static_cast<time_t>(s))) * 1e9)};
  nanosleep(&ts, nullptr);  // a signal ends the sleep early, which is wanted
}

std::unique_ptr<Link> Link::open_pty(std::string& error) {
  const int m = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) {
    error = "cannot create a pseudo-terminal: " + errno_text();
    if (m >= 0) close(m);
    return nullptr;
  }
  char name[128];
  if (ptsname_r(m, name, sizeof name) != 0) {
    error = "cannot name the pseudo-terminal: " + errno_text();
    close(m);
    return nullptr;
  }
  // On Linux the terminal settings of the master are those of the other end:
  // raw, so that nothing is echoed back or translated before the station sets
  // its own.
  make_raw(m, 9600);
  // Open and close the other end once: from then on the master reports a
  // hang-up whenever nobody holds the other end, which tells when the station
  // comes and goes.
  const int s = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (s >= 0) close(s);
  std::unique_ptr<Link> link(new Link(Kind::Pty, m));
  link->slave_path_ = name;
  return link;
}

std::unique_ptr<Link> Link::open_path(const std::string& path, int baud, std::string& error) {
  if (path == "-") {
    std::unique_ptr<Link> link(new Link(Kind::File, STDOUT_FILENO));
    link->owns_fd_ = false;
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags >= 0 && !isatty(STDOUT_FILENO)) fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
    return link;
  }
  struct stat st{};
  if (stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      error = "cannot open " + path + ": " + errno_text();
      return nullptr;
    }
    std::unique_ptr<Link> link(new Link(Kind::Device, fd));
    link->tty_ = isatty(fd) != 0;
    if (link->tty_) make_raw(fd, baud);
    return link;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK, 0644);
  if (fd < 0) {
    error = "cannot create " + path + ": " + errno_text();
    return nullptr;
  }
  return std::unique_ptr<Link>(new Link(Kind::File, fd));
}

Link::~Link() {
  if (owns_fd_ && fd_ >= 0) close(fd_);
}

bool Link::peer_present() const {
  if (kind_ != Kind::Pty) return true;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, 0) < 0) return true;
  return (p.revents & POLLHUP) == 0;
}

long Link::write_some(const char* data, std::size_t n) {
  const ssize_t w = write(fd_, data, n);
  if (w >= 0) return static_cast<long>(w);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  // A pseudo-terminal whose other end is closed refuses for now; whether the
  // station is gone for good is the hang-up's business.
  if (kind_ == Kind::Pty && errno == EIO) return 0;
  return -1;
}

long Link::read_some(char* buf, std::size_t n) {
  if (!reads_uplink()) return 0;
  const ssize_t r = read(fd_, buf, n);
  if (r > 0) return static_cast<long>(r);
  if (r == 0) return kind_ == Kind::Pty ? 0 : -1;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  if (kind_ == Kind::Pty && errno == EIO) return 0;  // nobody on the other end just now
  return -1;
}

void Link::drain(double timeout_s) {
  const double end = monotonic_seconds() + timeout_s;
  if (kind_ == Kind::Pty) {
    // Bytes still waiting at the other end are lost when the master closes:
    // wait, looking through an end of our own, until the reader took them.
    if (!peer_present()) return;
    const int s = open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (s < 0) return;
    while (monotonic_seconds() < end) {
      int pending = 0;
      if (ioctl(s, FIONREAD, &pending) != 0 || pending == 0) break;
      sleep_seconds(0.01);
    }
    close(s);
  } else if (kind_ == Kind::Device) {
    while (monotonic_seconds() < end) {
      int pending = 0;
      if (ioctl(fd_, TIOCOUTQ, &pending) != 0 || pending == 0) break;
      sleep_seconds(0.01);
    }
  }
}

}  // namespace vornsim
