#pragma once
// The lines received on the link while a replay runs. The replay owns the
// decoders, so each such line is journalled at once and waits here, in
// arrival order, to be decoded after the replay's end.
//
// The queue is bounded by lines and by bytes: at 9600 bit/s a radio link
// brings at most about 1000 lines a second (empty ones), a flight a few a
// second, and a replay of a million records lasts well under a minute. Past
// either bound the oldest waiting lines give way (they stay in the journal)
// and are counted, so that the end of the replay can say how many were not
// decoded. Plain C++, no Qt.
#include <cstddef>
#include <deque>
#include <string>

namespace vorn::station {

struct WaitingLine {
  std::string time;  // the time stamp of its reception, as journalled
  std::string line;
  long number = 0;   // its line record's number in the core's stream (0: it has none)
};

class ReplayQueue {
 public:
  static constexpr std::size_t kMaxLines = 20000;
  static constexpr std::size_t kMaxBytes = std::size_t{8} << 20;  // of the lines' own bytes

  explicit ReplayQueue(std::size_t max_lines = kMaxLines, std::size_t max_bytes = kMaxBytes)
      : max_lines_(max_lines), max_bytes_(max_bytes) {}

  // A replay begins: the count of lines given way starts again from zero.
  void replay_started() { dropped_ = 0; }
  // The line waits behind the others; the oldest give way while the bounds
  // would be passed (a line longer than the byte bound alone still waits).
  void push(std::string time, std::string line, long number = 0);
  // Every waiting line, oldest first; the queue is empty after (the count of
  // lines given way stays until the next replay begins).
  std::deque<WaitingLine> take();

  std::size_t size() const { return lines_.size(); }
  std::size_t bytes() const { return bytes_; }
  bool empty() const { return lines_.empty(); }
  // Lines that gave way since the replay began.
  long long dropped() const { return dropped_; }

 private:
  std::size_t max_lines_;
  std::size_t max_bytes_;
  std::deque<WaitingLine> lines_;
  std::size_t bytes_ = 0;
  long long dropped_ = 0;
};

}  // namespace vorn::station
