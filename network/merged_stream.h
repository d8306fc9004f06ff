#pragma once
// The merged stream of a receiving network: a station core of its own fed
// with this station's link lines and the lines other stations heard that
// this one did not (the merger decides), each frame once. It feeds the page
// "Vol" and the data age; the specified displays keep the local core, so
// they show what this receiver heard. Each merged line goes, in arrival
// order and with the time stamp of the station that heard it, to
// `on_merged` (the window journals it in "<journal name>.merged").
//
// During a replay the merged core replays the file too; the lines merged
// meanwhile wait in the replay queue and are decoded after it, in order.
// Plain C++, no Qt.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "network/merger.h"
#include "network/net_line.h"
#include "station/replay_queue.h"
#include "station/station_core.h"

namespace vorn::network {

// The [network] keys of the merged stream: `station` (this station's name,
// which turns the merged stream on) and `merge_window` (W, whole seconds, 30
// by default). `error` tells a value that cannot be taken (UTF-8); the other
// values are still taken.
struct MergeSettings {
  std::string station;
  std::int64_t window_ms = 30000;
  std::string error;
};
MergeSettings merge_settings(const std::function<std::optional<std::string>(std::string_view key)>& setting);

class MergedStream {
 public:
  MergedStream(std::string station, std::int64_t window_ms) : merger(std::move(station), window_ms) {}

  station::StationCore core;
  Merger merger;
  // Each line taken into the merged stream, as it is taken.
  std::function<void(std::string_view time, std::string_view line)> on_merged;

  void connection_opened() { core.connection_opened(); }
  void replay_started();  // a replay starts in the window: the merged core replays it too
  void replay_ended();    // and ends: what arrived meanwhile is decoded, in arrival order
  void line_replayed(std::string_view line) { core.line_replayed(line); }
  // A line of this station's link stamped `time`, arrived at `utc_ms`.
  void local_line(std::string_view line, std::string_view time, std::int64_t utc_ms);
  // A line another station published, arrived at `utc_ms`.
  MergeVerdict remote_line(const NetLine& l, std::int64_t utc_ms);

  long merged_lines() const { return merged_; }
  // The lines waiting for the replay's end, and how many gave way.
  const station::ReplayQueue& waiting() const { return waiting_; }

 private:
  void take(std::string_view line, std::string_view time);
  bool replaying_ = false;
  station::ReplayQueue waiting_;
  long merged_ = 0;
};

}  // namespace vorn::network
