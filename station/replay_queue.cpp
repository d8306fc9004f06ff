/*
 * Keeps waiting lines in a deque beside a running total of their bytes, which push and take must
 * change together.
 */
#include "station/replay_queue.h"

#include <utility>

namespace vorn::station {

void ReplayQueue::push(std::string time, std::string line, long number) {
  while (!lines_.empty() && (lines_.size() >= max_lines_ || bytes_ + line.size() > max_bytes_)) {
    bytes_ -= lines_.front().line.size();
    lines_.pop_front();
    ++dropped_;
  }
  // Counted before line is moved from below.
  bytes_ += line.size();
  lines_.push_back({std::move(time), std::move(line), number});
}

std::deque<WaitingLine> ReplayQueue::take() {
  std::deque<WaitingLine> out;
  out.swap(lines_);
  bytes_ = 0;
  return out;
}

}  // namespace vorn::station
