/*
 * Bytes fed to the line wait in one buffer until the port reads them, and bytes the port writes
 * gather in another. The line points at the one port that has it open, which is how a removal
 * reaches that port. A write depends on the room the test grants, and waits either in real time or
 * on a counted clock.
 */
#include "tests/support/memory_byte_port.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace comport {

void MemoryLine::feed(std::string_view bytes) {
  // The buffer is emptied only once fully read, so the read position stays valid.
  if (read_pos_ > 0 && read_pos_ == incoming_.size()) {
    incoming_.clear();
    read_pos_ = 0;
  }
  incoming_.append(bytes);
}

std::string MemoryLine::take_written() {
  std::string out;
  out.swap(written_);
  return out;
}

void MemoryLine::disappear(const std::string& reason) {
  gone_ = true;
  // The flag is set before the report and stops a second report. The port stays open, so reads go
  // on.
  if (port_ != nullptr && !port_->lost_) {
    port_->lost_ = true;
    port_->report_lost(reason);
  }
}

bool MemoryBytePort::open(const PortSettings& settings, std::string& error) {
  // Closing first lets a port reopen its own line without finding it taken.
  close();
  if (line_->gone_) {
    error = "no such device";
    return false;
  }
  if (!line_->refusal_.empty()) {
    error = line_->refusal_;
    return false;
  }
  if (line_->port_ != nullptr) {
    error = "the device is already open";
    return false;
  }
  line_->port_ = this;
  line_->settings_ = settings;
  ++line_->open_count_;
  open_ = true;
  lost_ = false;
  return true;
}

void MemoryBytePort::close() {
  if (!open_) return;
  open_ = false;
  if (line_->port_ == this) line_->port_ = nullptr;
}

std::int64_t MemoryBytePort::bytes_waiting() { return open_ ? std::int64_t(line_->bytes_unread()) : 0; }

int MemoryBytePort::read(char* data, int max) {
  if (!open_ || max <= 0) return 0;
  const std::size_t n = std::min<std::size_t>(std::size_t(max), line_->bytes_unread());
  std::memcpy(data, line_->incoming_.data() + line_->read_pos_, n);
  line_->read_pos_ += n;
  return int(n);
}

int MemoryBytePort::write(const char* data, int size, int timeout_ms) {
  if (!open_ || lost_ || size <= 0) return 0;
  int done = 0;
  QElapsedTimer since_progress;
  since_progress.start();
  std::chrono::milliseconds waited{0};  // on the line's clock, with a stall step
  while (done < size && !lost_) {
    const std::size_t take = std::min<std::size_t>(std::size_t(size - done), line_->room_);
    if (take > 0) {
      line_->written_.append(data + done, take);
      // The largest value means no limit and is never counted down.
      if (line_->room_ != std::numeric_limits<std::size_t>::max()) line_->room_ -= take;
      done += int(take);
      since_progress.restart();
      waited = {};
      continue;
    }
    // The timeout runs from the last progress, not from the start of the write. With a step of 10
    // ms and a timeout of 25, three waits pass (10, 20, 30) before the write gives up.
    const auto so_far = line_->stall_step ? waited : std::chrono::milliseconds(since_progress.elapsed());
    if (so_far >= std::chrono::milliseconds(timeout_ms)) break;
    if (line_->on_write_stall) line_->on_write_stall(*line_);
    if (line_->stall_step) {
      waited += *line_->stall_step;
      line_->stalled += *line_->stall_step;
    } else if (line_->room_ == 0) {
      QThread::msleep(1);
    }
  }
  return done;
}

BytePortFactory memory_port_factory(std::shared_ptr<MemoryLine> line) {
  return [line] { return std::make_unique<MemoryBytePort>(line); };
}

}  // namespace comport
