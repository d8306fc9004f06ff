#pragma once
// Where the downlink goes: a pseudo-terminal of our own (the station opens
// its other end), a device, a file or standard output. Every descriptor is
// non-blocking; nothing here ever waits on the other side.
#include <memory>
#include <string>

namespace vornsim {

class Link {
 public:
  enum class Kind { Pty, Device, File };

  // A new pseudo-terminal; its device path is slave_path().
  static std::unique_ptr<Link> open_pty(std::string& error);
  // A device (a terminal is set raw at `baud`), a regular file (created or
  // emptied), or "-" for standard output.
  static std::unique_ptr<Link> open_path(const std::string& path, int baud, std::string& error);

  ~Link();
  Kind kind() const { return kind_; }
  int fd() const { return fd_; }
  // The uplink is read from the pseudo-terminal and from terminal devices.
  bool reads_uplink() const { return kind_ == Kind::Pty || (kind_ == Kind::Device && tty_); }
  const std::string& slave_path() const { return slave_path_; }

  // For a pseudo-terminal: whether some program holds its other end open now.
  bool peer_present() const;

  // Bytes written (0 when the link is full), or -1 when the link is gone.
  long write_some(const char* data, std::size_t n);
  // Bytes read into buf (0 when nothing is there), or -1 when the link is gone.
  long read_some(char* buf, std::size_t n);

  // Waits at most timeout_s for the other side to take in what was written.
  void drain(double timeout_s);

 private:
  Link(Kind k, int fd) : kind_(k), fd_(fd) {}
  Kind kind_;
  int fd_;
  bool owns_fd_ = true;
  bool tty_ = false;
  std::string slave_path_;
};

double monotonic_seconds();
void sleep_seconds(double s);

}  // namespace vornsim
