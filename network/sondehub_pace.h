#pragma once
// When the uploader may send, from what the network answered: never more
// often than one request every `min_interval_s`; after a failure (no answer,
// a timeout, a 5xx) a wait that doubles up to `backoff_max_s`; after a 429
// the wait the network asks for (Retry-After, bounded), or the backoff. Times
// are seconds of a clock the caller owns (steady in the program, the test's
// own in tests). Plain C++.
#include <optional>
#include <string_view>

namespace vorn::network {

struct PaceSettings {
  double min_interval_s = 2.0;   // between two requests
  double backoff_first_s = 2.0;  // the first wait after a failure
  double backoff_max_s = 30.0;   // the longest
  double retry_after_max_s = 300.0;
};

// What an answer means for what was sent.
enum class AnswerKind {
  Accepted,     // HTTP 200: it is on the network
  Refused,      // a 4xx other than 408 and 429: the network will not take it as it is
  RateLimited,  // 429: send again after the wait
  Failed,       // no answer, a timeout, a 5xx, 408, or an answer that says nothing clear: send again
};
// `status`: the HTTP status, 0 when there was no answer.
AnswerKind answer_kind(long status);

class SondehubPace {
 public:
  explicit SondehubPace(const PaceSettings& s = {}) : s_(s) {}

  // The earliest time the next request may start.
  double next_at() const { return next_at_; }
  bool may_send(double now) const { return now >= next_at_; }
  // A request starts at `now`.
  void started(double now);
  // Its answer came at `now`.
  void answered(AnswerKind kind, double now, std::optional<double> retry_after_s = std::nullopt);
  // Failures in a row (0 once something went through).
  int failures() const { return failures_; }

 private:
  PaceSettings s_;
  double next_at_ = 0;
  double last_start_ = -1e300;
  int failures_ = 0;
  double backoff_ = 0;
};

}  // namespace vorn::network
