#pragma once
// An in-memory port for tests: the test holds the far side of the line
// (a MemoryLine), feeds the bytes that arrive, reads what the station wrote,
// refuses openings and pulls the device away.
#include "platform/comport/byte_port.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace comport {

class MemoryBytePort;

class MemoryLine {
 public:
  // Bytes that arrive at the port, after those fed before.
  void feed(std::string_view bytes);
  // Everything the station wrote so far, and the same while emptying it.
  const std::string& written() const { return written_; }
  std::string take_written();

  // Openings fail with this reason while it is not empty.
  void refuse_open(std::string reason) { refusal_ = std::move(reason); }
  // The device goes away: an open port reports it lost (bytes fed before stay
  // readable) and openings fail with "no such device" until it comes back.
  void disappear(const std::string& reason = "the device was removed");
  void reappear() { gone_ = false; }

  // How many more bytes the device takes before it stalls (no limit by default).
  void set_write_room(std::size_t room) { room_ = room; }
  // Called over and over while a write waits for room: a slow far side can
  // give room here (set_write_room), or the test can pull the device away.
  std::function<void(MemoryLine&)> on_write_stall;
  // The time a write waits for room: the machine's by default. With a step,
  // each wait lasts exactly that long on the line's own clock (no sleep), so
  // that a timeout comes after a known number of waits on any machine;
  // `stalled` adds up those waits.
  std::optional<std::chrono::milliseconds> stall_step;
  std::chrono::milliseconds stalled{0};

  bool is_open() const { return port_ != nullptr; }
  int open_count() const { return open_count_; }
  const PortSettings& last_settings() const { return settings_; }
  std::size_t bytes_unread() const { return incoming_.size() - read_pos_; }

 private:
  friend class MemoryBytePort;
  std::string incoming_;
  std::size_t read_pos_ = 0;
  std::string written_;
  std::string refusal_;
  bool gone_ = false;
  std::size_t room_ = std::numeric_limits<std::size_t>::max();
  MemoryBytePort* port_ = nullptr;  // the port that has the line open
  int open_count_ = 0;
  PortSettings settings_;
};

class MemoryBytePort final : public BytePort {
 public:
  explicit MemoryBytePort(std::shared_ptr<MemoryLine> line) : line_(std::move(line)) {}
  ~MemoryBytePort() override { close(); }

  bool open(const PortSettings& settings, std::string& error) override;
  void close() override;
  bool is_open() const override { return open_; }
  std::int64_t bytes_waiting() override;
  int read(char* data, int max) override;
  int write(const char* data, int size, int timeout_ms) override;

 private:
  friend class MemoryLine;
  std::shared_ptr<MemoryLine> line_;
  bool open_ = false;
  bool lost_ = false;
};

// A port on `line` that also keeps every write apart in `writes` (the
// uplink's frames one by one, where the line's written() runs them together).
class RecordingBytePort final : public BytePort {
 public:
  RecordingBytePort(std::shared_ptr<MemoryLine> line, std::vector<std::string>& writes)
      : inner_(std::move(line)), writes_(writes) {}
  bool open(const PortSettings& s, std::string& error) override { return inner_.open(s, error); }
  void close() override { inner_.close(); }
  bool is_open() const override { return inner_.is_open(); }
  std::int64_t bytes_waiting() override { return inner_.bytes_waiting(); }
  int read(char* data, int max) override { return inner_.read(data, max); }
  int write(const char* data, int size, int timeout_ms) override {
    writes_.emplace_back(data, std::size_t(size));
    return inner_.write(data, size, timeout_ms);
  }

 private:
  MemoryBytePort inner_;
  std::vector<std::string>& writes_;
};

// A factory whose ports all stand on `line`.
BytePortFactory memory_port_factory(std::shared_ptr<MemoryLine> line);

}  // namespace comport
