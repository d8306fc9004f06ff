#pragma once
// This station's place in the flight's network: its lines and records go to
// the broker through the waiting queue on disk, and the lines the other
// stations heard come back, checked, to one function. Plain C++, no Qt: the
// window gives it a wake-up (a queued call) and calls poll() on it, and
// calls maintain() about once a second.
#include <atomic>
#include <chrono>
#include <deque>
#include <set>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include <string>
#include <string_view>

#include "network/disk_queue.h"
#include "network/mqtt_client.h"
#include "network/net_line.h"
#include "network/network_settings.h"
#include "network/station_position.h"

namespace vorn::network {

// A message of the network larger than this is dropped unread.
inline constexpr std::size_t kMaxLineMessageBytes = 64 * 1024;
// The other stations' lines read and checked, waiting for the window: past
// this many, a line is dropped and counted (the window is far behind; the
// network's lines are a copy of what the other stations journal).
inline constexpr std::size_t kMaxWaitingRemoteLines = 20000;
// The same for the other stations' positions (a few stations, one every 5 s
// at most each).
inline constexpr std::size_t kMaxWaitingPositions = 1000;

struct NetworkCounters {
  std::uint64_t lines_published = 0;    // own lines handed to the queue
  std::uint64_t records_published = 0;  // own records handed to the queue
  std::uint64_t acknowledged_up_to = 0; // the queue's last message the broker took
  std::uint64_t received = 0;           // good lines of other stations
  std::uint64_t dropped_malformed = 0;  // not a line message, or its station is not its topic's
  std::uint64_t dropped_oversize = 0;
  std::uint64_t dropped_own_name = 0;   // claims to come from this station
  std::uint64_t not_queued = 0;         // past the queue's bound
  std::uint64_t too_large = 0;          // own lines or records past the largest message: kept home
  std::uint64_t dropped_overflow = 0;   // good lines that came faster than the window took them
  std::uint64_t positions_published = 0;  // own positions handed to the queue
  std::uint64_t positions_received = 0;   // good positions of other stations
  std::uint64_t positions_dropped = 0;    // malformed, another's name, this station's, or past the bound
};

class NetworkNode {
 public:
  // `directory`: where the queue file goes ("" for the working directory).
  // `wake` posts a call of poll() (at most one waits at a time).
  NetworkNode(NetworkSettings settings, std::function<void()> wake, const std::string& directory = {});
  ~NetworkNode();
  NetworkNode(const NetworkNode&) = delete;
  NetworkNode& operator=(const NetworkNode&) = delete;

  // Opens the queue (what an earlier run left goes out first) and starts
  // the connection.
  void start();

  // A line received on this station's own link, without its CR; gives its
  // sequence number.
  std::uint64_t line_received(std::string_view bytes, std::string_view journal_time, std::int64_t utc_ms);
  // A record of the line of that sequence number, as one JSON object
  // ("{...}", no line end). It is sent with the station, session and
  // sequence of that line first.
  void record(std::string_view json, std::uint64_t sequence);
  // This station's own position, on vorn/<flight>/<station>/position (its
  // station field is this station's name, whatever `p` says). The caller
  // paces it (position_pace.h).
  void own_position(StationPosition p);

  // Writes the queue's new records to its file, and takes what the
  // connection did: acknowledgements into the queue, the other stations'
  // lines to on_remote_line.
  void poll();
  // The queue's file: what waits for the disk, and whether it is still ours.
  void maintain();

  std::function<void(const NetLine&)> on_remote_line;
  std::function<void(const StationPosition&)> on_remote_position;

  const NetworkSettings& settings() const { return settings_; }
  const std::string& session() const { return session_; }
  std::uint64_t last_sequence() const { return sequence_; }
  const NetworkCounters& counters() const { return counters_; }
  const DiskQueue& queue() const { return queue_; }
  bool connected() const { return connected_; }
  long connections() const { return connections_; }  // made since the start
  const std::string& error() const { return error_; }  // the connection's last failure (French), empty when none
  // Another station uses this one's name: another session published under it
  // since this one started, or the broker gave this station's connection to
  // another client again and again. The connection then ends (the lines
  // still wait in the queue) and this tells why.
  bool name_in_use() const { return name_in_use_; }
  // What the operator should know now, French (empty when all is well): the
  // name in use, the queue's file that cannot be written, lines dropped.
  std::string notice() const;

 private:
  void hand_over(const QueuedMessage& m);
  // On the client's thread: a message of the network read and checked.
  void take_message(std::string_view topic, std::string_view payload);
  void take_positions(std::string_view station, std::string_view message);

  NetworkSettings settings_;
  std::function<void()> wake_;
  std::atomic<bool> wake_posted_{false};
  std::string session_;
  std::uint64_t sequence_ = 0;
  std::string lines_topic_, records_topic_, position_topic_;
  std::string record_head_;  // {"station":...,"session":...,"sequence":
  DiskQueue queue_;
  std::unique_ptr<MqttClient> client_;
  NetworkCounters counters_;
  bool connected_ = false;
  long connections_ = 0;
  std::string error_;
  bool name_in_use_ = false;
  std::int64_t start_utc_ms_ = 0;
  std::set<std::string> own_sessions_;  // this one, and those of earlier runs found in the queue
  std::deque<std::chrono::steady_clock::time_point> take_overs_;
  long take_overs_seen_ = 0;
  NetLine scratch_;

  // Filled by the client's thread, emptied by poll().
  struct Incoming {
    std::mutex m;
    std::vector<NetLine> lines;
    std::vector<StationPosition> positions;
    std::uint64_t received = 0, malformed = 0, own_name = 0, overflow = 0;
    std::uint64_t positions_received = 0, positions_dropped = 0;
    bool other_session = false;  // a line under this station's name from a session not its own
  };
  Incoming incoming_;
  std::vector<NetLine> taken_;
  std::vector<StationPosition> taken_positions_;
};

// A new session id: 16 hexadecimal digits, random.
std::string new_session_id();

}  // namespace vorn::network
