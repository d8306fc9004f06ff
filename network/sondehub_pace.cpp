/*
 * Keeps the earliest time of the next request, moved by two events: started() before a request and
 * answered() after it. Every outcome respects the minimum interval counted from the last start,
 * and failures add a growing wait on top.
 */
#include "network/sondehub_pace.h"

#include <algorithm>
#include <cmath>

namespace vorn::network {

AnswerKind answer_kind(long status) {
  if (status == 200) return AnswerKind::Accepted;
  if (status == 429) return AnswerKind::RateLimited;
  if (status == 408) return AnswerKind::Failed;
  if (status >= 400 && status < 500) return AnswerKind::Refused;
  // 5xx, no answer, and what no uploader should get (a redirection, another 2xx): kept and sent again.
  return AnswerKind::Failed;
}

void SondehubPace::started(double now) {
  last_start_ = now;
  // The maximum keeps a longer wait already set.
  next_at_ = std::max(next_at_, now + s_.min_interval_s);
}

void SondehubPace::answered(AnswerKind kind, double now, std::optional<double> retry_after_s) {
  const double paced = last_start_ + s_.min_interval_s;
  switch (kind) {
    case AnswerKind::Accepted:
    case AnswerKind::Refused:
      // A refusal also ends the backoff: the network did answer.
      failures_ = 0;
      backoff_ = 0;
      next_at_ = std::max(paced, now);
      return;
    case AnswerKind::RateLimited:
      // A usable Retry-After leaves the failure count and backoff untouched.
      if (retry_after_s && std::isfinite(*retry_after_s) && *retry_after_s >= 0) {
        next_at_ = std::max(paced, now + std::min(*retry_after_s, s_.retry_after_max_s));
        return;
      }
      [[fallthrough]];
    case AnswerKind::Failed:
      ++failures_;
      // With the defaults the waits run 2, 4, 8, 16, then 30 s.
      backoff_ = backoff_ == 0 ? s_.backoff_first_s : std::min(backoff_ * 2, s_.backoff_max_s);
      next_at_ = std::max(paced, now + backoff_);
      return;
  }
}

}  // namespace vorn::network
