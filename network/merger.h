#pragma once
// The merger of a receiving network: decides, for each line this station
// heard on its own link and each line another station published, whether it
// enters the merged stream, so that every frame any station heard is there
// exactly once. Plain C++, no Qt.
//
// A line's identity is (station, session, sequence): an identity seen before
// (a redelivery at QoS 1, a queue sent again after a restart) is a duplicate.
// Beyond that, one emission of the payload heard by several stations is one
// frame: a line joins the frame of the same bytes that arrived, from another
// stream, within ±W on this station's arrival clock (the origin stations'
// clocks are never compared, so their skew does not matter). A stream (one
// station's session, or this station's own link) never joins a frame twice:
// the payload sending the same bytes twice gives two frames, however close.
//
// Memory is bounded: frames older than W are forgotten (nothing can join them
// any more), and the identities of each stream are kept as the highest
// sequence below which every one was seen, plus those seen above it.
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "network/net_line.h"

namespace vorn::network {

enum class MergeVerdict {
  New,          // a frame no other stream brought yet: into the merged stream
  AlreadyHeard, // the same bytes from another stream within the window: counted, not shown again
  Duplicate,    // an identity seen before
  OwnName,      // a line from the network that claims this station's name: dropped
};

// What the merger knows of one station of the flight (this one included).
struct StationShare {
  std::string station;
  std::int64_t last_heard_ms = 0;  // arrival clock of its last line, duplicates left out
  long frames = 0;                 // frames of the merged stream it heard
  long only_it = 0;                // of them, heard by no other station
};

class Merger {
 public:
  // `own_station`: this station's name; `window_ms`: W.
  Merger(std::string own_station, std::int64_t window_ms);

  // A line of this station's own link, arrived at `arrival_ms`: always in the
  // local stream; New when it enters the merged stream too (AlreadyHeard when
  // another station's copy got there first).
  MergeVerdict local(std::string_view bytes, std::int64_t arrival_ms);
  // A line another station published, arrived at `arrival_ms`.
  MergeVerdict foreign(const NetLine& line, std::int64_t arrival_ms);

  // The stations heard so far, this one first, then by name. The share of
  // frames only a station heard is only_it / frames_total().
  std::vector<StationShare> shares() const;
  long frames_total() const { return frames_total_; }
  long duplicates() const { return duplicates_; }
  long own_name_refused() const { return own_name_; }
  // Frames still remembered (for the bound on memory).
  std::size_t frames_kept() const { return frames_.size(); }

  const std::string& own_station() const { return own_; }
  std::int64_t window_ms() const { return window_ms_; }

 private:
  struct Frame {
    std::int64_t arrival_ms;
    std::uint64_t key;             // hash of the bytes
    std::string bytes;
    std::vector<int> streams;      // streams that brought it (few)
    std::vector<int> stations;     // stations among them
  };
  struct Stream {
    std::uint64_t contiguous = 0;  // every sequence up to this one was seen
    std::set<std::uint64_t> above; // those seen above it
  };

  MergeVerdict take(int station, int stream, std::string_view bytes, std::int64_t arrival_ms);
  void expire(std::int64_t now_ms);
  int station_index(const std::string& name);
  bool seen_before(Stream& s, std::uint64_t sequence);

  std::string own_;
  std::int64_t window_ms_;
  std::int64_t latest_ms_ = INT64_MIN;  // the latest arrival so far (the clock only moves forward for expiry)
  std::deque<Frame> frames_;            // in arrival order
  std::uint64_t first_id_ = 0;          // the id of frames_.front(): ids count frames from 0
  std::unordered_multimap<std::uint64_t, std::uint64_t> by_key_;  // hash of the bytes -> frame id
  std::vector<StationShare> stations_;  // index 0: this station
  std::map<std::pair<std::string, std::string>, int> stream_ids_;  // (station, session) -> stream
  std::vector<Stream> streams_;         // index 0: this station's link
  long frames_total_ = 0;
  long duplicates_ = 0;
  long own_name_ = 0;
};

}  // namespace vorn::network
