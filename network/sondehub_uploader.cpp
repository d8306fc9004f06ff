/*
 * Sends queued telemetry and the station's listener object from one worker thread, while other
 * threads push, replace the listener and read the status. mutex_ guards the queue, the pace, the
 * listener and the counts; the worker gives it up while it waits and during compression and HTTP,
 * so a slow network doesn't hold up the callers. A request has its body built and is declared to
 * pace_ under the lock, goes out without it, and has its answer booked under it again. Telemetry
 * is acknowledged only after it was accepted, or refused alone. Call open() before start().
 */
#include "network/sondehub_uploader.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::network {

std::string uploader_status_text(const UploaderStatus& s) {
  std::string t = "SondeHub: envoyé " + std::to_string(s.sent) + ", en attente " + std::to_string(s.waiting);
  // Whole minutes, rounded down: 125 s offline shows as 2 min.
  if (s.offline_s)
    t += ", hors ligne depuis " + std::to_string(static_cast<long>(std::floor(*s.offline_s / 60))) + " min";
  if (s.refused > 0) t += ", refusés " + std::to_string(s.refused) + " (dernier: " + s.last_refusal + ")";
  if (s.lost > 0) t += ", perdus " + std::to_string(s.lost) + " (file pleine)";
  if (!s.queue_error.empty()) t += ", " + s.queue_error;
  return t;
}

// The parameter is moved into config_, so the later members read config_ and not the parameter.
// This depends on config_ being declared first in the class, since members are initialised in the
// order of declaration.
SondehubUploader::SondehubUploader(UploaderConfig config)
    : config_(std::move(config)),
      refused_path_(config_.queue_path + ".refused"),
      queue_(config_.queue_path, config_.queue_limit_bytes),
      pace_(config_.pace),
      http_(config_.timeouts, &cancel_) {}

SondehubUploader::~SondehubUploader() { stop(); }

double SondehubUploader::clock_s() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::size_t SondehubUploader::open() {
  std::lock_guard<std::mutex> l(mutex_);
  return queue_.open();
}

void SondehubUploader::start() {
  std::lock_guard<std::mutex> l(mutex_);
  // A second call while the thread exists does nothing. After stop() the thread is no longer
  // joinable, so the flags are cleared and a new one can start.
  if (thread_.joinable()) return;
  stopping_ = false;
  cancel_ = false;
  thread_ = std::thread([this] { run(); });
}

void SondehubUploader::stop() {
  {
    // The flags change under the mutex so that run() can't test stopping_, miss the change and
    // then sleep through the notification.
    std::lock_guard<std::mutex> l(mutex_);
    stopping_ = true;
    cancel_ = true;
  }
  wake_.notify_all();
  // Joined without the mutex, which the worker has to take again before it can leave its loop. A
  // repeated stop(), as from the destructor, finds nothing to join.
  if (thread_.joinable()) thread_.join();
}

bool SondehubUploader::push(std::string telemetry_json) {
  bool kept;
  {
    std::lock_guard<std::mutex> l(mutex_);
    kept = queue_.push(TopicKind::Telemetry, std::move(telemetry_json));
  }
  wake_.notify_all();
  return kept;
}

void SondehubUploader::set_listener(std::string listener_json) {
  {
    std::lock_guard<std::mutex> l(mutex_);
    listener_ = std::move(listener_json);
    // Zero lies before any time of the clock, so the object is due now; the pace still decides
    // when it may go.
    listener_due_ = 0;
  }
  wake_.notify_all();
}

UploaderStatus SondehubUploader::status() const {
  std::lock_guard<std::mutex> l(mutex_);
  // counts_ holds only what the worker counts. The queue's figures and the offline time are worked
  // out afresh for each call and put into the copy.
  UploaderStatus s = counts_;
  s.waiting = queue_.waiting().size();
  s.lost = queue_.lost();
  s.queue_error = queue_.failing() ? queue_.error() : std::string();
  if (failing_since_) s.offline_s = clock_s() - *failing_since_;
  return s;
}

void SondehubUploader::maintain() {
  std::lock_guard<std::mutex> l(mutex_);
  queue_.maintain();
}

void SondehubUploader::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    const double now = clock_s();
    if (pace_.may_send(now)) {
      // The listener goes before the telemetry when both are ready. After a request the loop
      // starts again, so stopping_, the clock and the pace are looked at anew before the next one.
      if (listener_ && now >= listener_due_ && send_listener(lock, now)) continue;
      if (!queue_.waiting().empty() && send_telemetry(lock, now)) continue;
    }
    // Until the pace allows the next request, or something to send comes.
    std::optional<double> until;
    if (!queue_.waiting().empty()) until = pace_.next_at();
    if (listener_) {
      const double l = std::max(pace_.next_at(), listener_due_);
      until = until ? std::min(*until, l) : l;
    }
    if (!until) {
      wake_.wait(lock);
    } else {
      // The lower bound avoids a zero or negative wait when the time has already passed. Waking
      // early, for whatever reason, does no harm, because the loop works everything out again.
      const double wait = std::clamp(*until - clock_s(), 0.001, 3600.0);
      wake_.wait_for(lock, std::chrono::duration<double>(wait));
    }
  }
}

void SondehubUploader::note_failure(const HttpAnswer& a, double now) {
  // Set only by the first failure of a series, so that the offline time runs from its start and
  // not from the latest attempt.
  if (!failing_since_) failing_since_ = now;
  counts_.last_failure = a.status ? "HTTP " + std::to_string(a.status) : a.error;
}

bool SondehubUploader::send_listener(std::unique_lock<std::mutex>& lock, double now) {
  // A copy, because set_listener() may replace listener_ while the lock is released.
  const std::string body = *listener_;
  pace_.started(now);
  ++counts_.requests;
  lock.unlock();
  const HttpAnswer a = http_.put(config_.url + "/amateur/listeners", body, false);
  lock.lock();
  // The clock is read again since the request may have taken long; the next times count from the
  // answer.
  const double at = clock_s();
  const AnswerKind kind = answer_kind(a.status);
  pace_.answered(kind, at, a.retry_after_s);
  if (kind == AnswerKind::Accepted || kind == AnswerKind::Refused) {
    // A refused listener object is not sent again before its next turn.
    listener_due_ = at + config_.listener_interval_s;
    if (kind == AnswerKind::Accepted) ++counts_.listener_sent;
    else counts_.last_refusal = "position de la station, HTTP " + std::to_string(a.status) + ": " + answer_words(a.body);
    failing_since_.reset();
  } else {
    listener_due_ = pace_.next_at();
    if (kind == AnswerKind::Failed) note_failure(a, at);
  }
  return true;
}

bool SondehubUploader::send_telemetry(std::unique_lock<std::mutex>& lock, double now) {
  // The queue must not be empty here, which run() has checked. The reference is used only before
  // the lock is released, as push() may change the queue afterwards.
  const auto& waiting = queue_.waiting();
  const bool single = waiting.front().id <= singles_through_;
  std::string body = "[";
  std::size_t n = 0;
  std::uint64_t last = 0;
  for (const QueuedMessage& m : waiting) {
    // The 2 bytes are the comma and the closing bracket. The limits apply from the second object
    // on, so one larger than batch_bytes still goes, alone, instead of blocking the queue.
    if (n > 0 && (single || n >= config_.batch_max || body.size() + m.payload.size() + 2 > config_.batch_bytes)) break;
    if (n > 0) body += ',';
    body += m.payload;
    last = m.id;
    ++n;
  }
  body += ']';
  const QueuedMessage first = waiting.front();
  pace_.started(now);
  ++counts_.requests;
  lock.unlock();
  const std::string packed = gzip_bytes(body);
  body.clear();
  const HttpAnswer a = http_.put(config_.url + "/amateur/telemetry", packed, true);
  lock.lock();
  const double at = clock_s();
  const AnswerKind kind = answer_kind(a.status);
  pace_.answered(kind, at, a.retry_after_s);
  switch (kind) {
    case AnswerKind::Accepted:
      counts_.sent += static_cast<long>(n);
      queue_.acknowledge_up_to(last);
      queue_.maintain();  // the acknowledgement on the disk at once: a restart sends none of it again
      failing_since_.reset();
      break;
    case AnswerKind::Refused:
      failing_since_.reset();
      if (n > 1) {
        // Which object the network means is not known: each is sent alone.
        singles_through_ = last;
      } else {
        // Written to the refusals file before it is acknowledged: a stop between the two leaves
        // the object in the queue.
        refuse(first, "HTTP " + std::to_string(a.status) + ": " + answer_words(a.body));
        queue_.acknowledge_up_to(last);
        queue_.maintain();
      }
      break;
    case AnswerKind::RateLimited:
      counts_.last_failure = "HTTP 429";
      break;
    case AnswerKind::Failed:
      note_failure(a, at);
      break;
  }
  return true;
}

void SondehubUploader::refuse(const QueuedMessage& m, const std::string& words) {
  ++counts_.refused;
  counts_.last_refusal = words;
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from hanging on a pipe,
  // which would block everyone who needs the mutex held here. The fstat below then lets only a
  // regular file be written.
  const int fd = ::open(refused_path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) return;  // counted and told all the same
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string line = m.payload;
    line += '\n';
    std::size_t done = 0;
    // write may take only part of the line or be interrupted by a signal, so it goes on from what
    // was done.
    while (done < line.size()) {
      const ssize_t w = ::write(fd, line.data() + done, line.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
  }
  ::close(fd);
}

}  // namespace vorn::network
