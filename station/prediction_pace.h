#pragma once
// The pace of the window's landing predictions: each accepted fix asks for
// one, made at the earliest one interval after the last one made, so that a
// flood of fixes or a replay costs at most one prediction an interval while
// the last fix is always predicted. The clock is the caller's. Plain C++, no Qt.
#include <chrono>
#include <optional>

namespace vorn::station {

class PredictionPace {
 public:
  using Clock = std::chrono::steady_clock;
  explicit PredictionPace(std::chrono::milliseconds interval = std::chrono::milliseconds(100)) : interval_(interval) {}

  // A fix at `now` asks for a prediction: how long to wait before making it
  // (zero: at once; otherwise a millisecond past the interval's end).
  std::chrono::milliseconds wait(Clock::time_point now) const {
    if (!last_) return std::chrono::milliseconds(0);
    const Clock::duration since = now - *last_;
    if (since >= interval_) return std::chrono::milliseconds(0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(interval_ - since) + std::chrono::milliseconds(1);
  }
  // A prediction was made at `now`.
  void made(Clock::time_point now) { last_ = now; }

 private:
  std::chrono::milliseconds interval_;
  std::optional<Clock::time_point> last_;
};

}  // namespace vorn::station
