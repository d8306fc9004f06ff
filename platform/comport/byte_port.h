#pragma once
// The seam under the serial component: a port that moves bytes, whatever
// stands behind it (a serial device, a pseudo-terminal, memory in a test).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace comport {

enum class TParity { None, Odd, Even, Mark, Space };
enum class THwHandshaking { None, RtsCts };
enum class TSwHandshaking { None, XonXoff };

// What a port is opened with.
struct PortSettings {
  std::string device;  // "/dev/ttyS0", "/dev/pts/3", "COM1" on Windows
  int speed = 9600;    // bits per second
  int data_bits = 8;
  TParity parity = TParity::None;
  int stop_bits = 1;
  THwHandshaking hw_handshaking = THwHandshaking::RtsCts;
  TSwHandshaking sw_handshaking = TSwHandshaking::None;
  bool dtr_on_open = false;  // raise DTR when the port opens
  int out_buf_size = 2048;   // largest block handed to the device at once

  bool operator==(const PortSettings&) const = default;
};

class BytePort {
 public:
  using LostHandler = std::function<void(const std::string& reason)>;

  virtual ~BytePort() = default;

  // Opens the device; false, with the reason in plain words in `error`,
  // when it cannot be opened. A modem line that the device does not have
  // (DTR on a pseudo-terminal) does not make the opening fail.
  virtual bool open(const PortSettings& settings, std::string& error) = 0;
  virtual void close() = 0;
  virtual bool is_open() const = 0;

  // Bytes received and not read yet.
  virtual std::int64_t bytes_waiting() = 0;
  // Reads at most `max` received bytes into `data`; returns their count.
  virtual int read(char* data, int max) = 0;
  // Hands `size` bytes to the device, waiting while it takes none; gives up
  // once it has taken none for `timeout_ms`. Returns how many it took.
  virtual int write(const char* data, int size, int timeout_ms) = 0;

  // Called when the device goes away while open (unplugged, far side of a
  // pseudo-terminal closed). The port stays open until close(); the handler
  // may be called more than once for one loss.
  void set_lost_handler(LostHandler handler) { lost_handler_ = std::move(handler); }

  // A port that tells when bytes arrive (true) lets its reader stop polling
  // while the line is silent: `handler` is called (on the reader's thread)
  // when bytes arrive after bytes_waiting() found none. Polls then stop
  // between bursts, and a battery-powered laptop sleeps.
  virtual bool tells_arrival() const { return false; }
  void set_arrival_handler(std::function<void()> handler) { arrival_handler_ = std::move(handler); }

 protected:
  void report_lost(const std::string& reason) {
    if (lost_handler_) lost_handler_(reason);
  }
  void report_arrival() {
    if (arrival_handler_) arrival_handler_();
  }

 private:
  LostHandler lost_handler_;
  std::function<void()> arrival_handler_;
};

using BytePortFactory = std::function<std::unique_ptr<BytePort>()>;

}  // namespace comport
