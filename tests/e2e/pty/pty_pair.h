#pragma once
// A pseudo-terminal pair for the end-to-end tests: the test keeps the master
// (non-blocking, not inherited by child processes), the program under test
// opens the slave by its path, as it would a serial device.
#include <cstddef>
#include <string>
#include <string_view>

namespace pty_test {

class Pty {
 public:
  Pty();
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return master_ >= 0 && !slave_path_.empty(); }
  const std::string& slave_path() const { return slave_path_; }
  int master() const { return master_; }

  // A serial port is opened in raw mode: until then the line discipline
  // would turn carriage returns into line feeds and echo what is written.
  bool raw() const;
  bool wait_until_opened(int timeout_ms) const;

  // Writes every byte, waiting for room; false when the master fails or no
  // room comes within `timeout_ms` (a test that stopped reading never leaves
  // its writer blocked). The default is a bound that only a hang reaches.
  bool write_all(std::string_view bytes, int timeout_ms = 300000);
  // What came from the slave side, until `quiet_ms` pass with nothing new or
  // `want` bytes came.
  std::string read_some(std::size_t want, int quiet_ms);
  // The same within `ms` in all, running the Qt event loop meanwhile (for a
  // program under test that lives in this process).
  std::string read_for(std::size_t want, int ms);
  void close_master();

 private:
  int master_ = -1;
  std::string slave_path_;
};

// Points `link` at `target` in one rename, as a udev rule gives a device a
// stable name.
bool point_link_to(const std::string& link, const std::string& target);

}  // namespace pty_test
