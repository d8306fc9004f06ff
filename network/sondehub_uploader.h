#pragma once
// The uploader to the amateur tracking network: the telemetry objects wait
// in a bounded queue on disk (network/disk_queue.h: create-only, never
// through a link, in memory while the disk fails), oldest first, and a
// thread of its own sends them in batches, gzip-compressed, paced
// (sondehub_pace.h), each with the times it was made with. A restart reads
// the queue again and carries on where it stopped.
//
// What the network refuses is never sent again without end: a refused batch
// is sent again one object at a time (so an object may reach the network
// twice, with the same identity, which it folds into one), and an object
// refused alone leaves the queue for the file of refusals beside it
// ("<queue>.refused", one object a line), counted and told.
//
// The listener object (the station's own position) is sent when it is set,
// then again every `listener_interval_s` (a chase car's more often); it is
// never queued: only the latest position matters.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "network/disk_queue.h"
#include "network/sondehub_http.h"
#include "network/sondehub_pace.h"

namespace vorn::network {

struct UploaderConfig {
  std::string url;         // the API base, without a trailing '/'
  std::string queue_path;  // the queue's file
  // Some 600 bytes an object with its eight measures (measured): a flight of
  // five hours at one fix a second needs about 11 MB; the bound holds five.
  std::size_t queue_limit_bytes = std::size_t{64} << 20;
  PaceSettings pace;
  HttpTimeouts timeouts;
  std::size_t batch_max = 200;                         // objects in one request
  std::size_t batch_bytes = std::size_t{512} << 10;    // uncompressed bytes in one request
  double listener_interval_s = 3600;
};

struct UploaderStatus {
  long sent = 0;             // objects the network took
  std::size_t waiting = 0;   // in the queue
  long refused = 0;          // objects the network refused alone
  long lost = 0;             // not kept: the queue's bound was reached
  long requests = 0;
  long listener_sent = 0;
  std::optional<double> offline_s;  // for how long nothing has gone through (seconds), while failing
  std::string last_refusal;  // the network's words for the last refusal ("HTTP 400: ...")
  std::string last_failure;  // why the last request failed ("HTTP 500", "Connection refused")
  std::string queue_error;   // what the queue's file tells (French); empty when all is well
};

// "SondeHub: envoyé 1234, en attente 56, hors ligne depuis 12 min", with the
// refusals and the last one in words, and what the queue's file tells.
std::string uploader_status_text(const UploaderStatus& s);

class SondehubUploader {
 public:
  explicit SondehubUploader(UploaderConfig config);
  ~SondehubUploader();  // stops the thread; what waits stays on disk
  SondehubUploader(const SondehubUploader&) = delete;
  SondehubUploader& operator=(const SondehubUploader&) = delete;

  // Reads what an earlier run left (before start()). Returns how many wait.
  std::size_t open();
  void start();
  void stop();

  // A telemetry object (one line of JSON) to send; false when the queue's bound is reached.
  bool push(std::string telemetry_json);
  // The listener object to send (the station's position), replacing any before it.
  void set_listener(std::string listener_json);

  UploaderStatus status() const;
  // Writes what waits for the disk again after a failure, gives back the
  // acknowledged part of the file; call it now and then (never raises).
  void maintain();
  const std::string& refused_path() const { return refused_path_; }

 private:
  void run();
  bool send_telemetry(std::unique_lock<std::mutex>& lock, double now);
  bool send_listener(std::unique_lock<std::mutex>& lock, double now);
  void refuse(const QueuedMessage& m, const std::string& words);
  void note_failure(const HttpAnswer& a, double now);
  static double clock_s();

  UploaderConfig config_;
  std::string refused_path_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  DiskQueue queue_;
  SondehubPace pace_;
  HttpPut http_;
  std::thread thread_;
  bool stopping_ = false;
  std::atomic<bool> cancel_{false};  // ends the request under way at stop()
  std::uint64_t singles_through_ = 0;  // ids up to it are sent one at a time
  std::optional<std::string> listener_;
  double listener_due_ = 0;
  std::optional<double> failing_since_;
  UploaderStatus counts_;
};

}  // namespace vorn::network
