/*
 * Decides for each received line whether it is a new frame, another stream's copy of a known one,
 * a repeat, or a line under this station's own name. Network lines first pass the name and
 * sequence checks, then share one matching path with local lines, which skip both. That path drops
 * old frames, looks the bytes up by hash, and either joins a frame or opens one. Station and
 * stream numbers index vectors that only grow, with 0 reserved in both for this station.
 */
#include "network/merger.h"

#include <algorithm>
#include <functional>

namespace vorn::network {
namespace {

// Sequences seen above the highest contiguous one, per stream. A stream whose
// publisher lost lines (its queue full) leaves gaps that never fill: past this
// many lines seen beyond the oldest gap, the gap is given up (a line that
// late is counted a duplicate), so that memory stays bounded.
constexpr std::size_t kAboveLimit = 65536;

}  // namespace

Merger::Merger(std::string own_station, std::int64_t window_ms) : own_(std::move(own_station)), window_ms_(window_ms) {
  stations_.push_back({own_, 0, 0, 0});
  streams_.emplace_back();
}

int Merger::station_index(const std::string& name) {
  for (std::size_t i = 0; i < stations_.size(); ++i)
    if (stations_[i].station == name) return int(i);
  stations_.push_back({name, 0, 0, 0});
  return int(stations_.size() - 1);
}

bool Merger::seen_before(Stream& s, std::uint64_t sequence) {
  if (sequence <= s.contiguous || !s.above.insert(sequence).second) return true;
  // Giving up the oldest gap moves the mark to just below the smallest sequence held, and the loop
  // then absorbs the run that starts there: with 4 contiguous and 6, 7, 9 held, the mark goes to
  // 5, then 7, and 9 stays.
  if (s.above.size() > kAboveLimit) s.contiguous = *s.above.begin() - 1;
  while (!s.above.empty() && *s.above.begin() == s.contiguous + 1) {
    s.contiguous = *s.above.begin();
    s.above.erase(s.above.begin());
  }
  return false;
}

void Merger::expire(std::int64_t now_ms) {
  while (!frames_.empty() && frames_.front().arrival_ms < now_ms - window_ms_) {
    auto [b, e] = by_key_.equal_range(frames_.front().key);
    for (auto i = b; i != e; ++i)
      if (i->second == first_id_) {
        by_key_.erase(i);
        break;
      }
    frames_.pop_front();
    ++first_id_;
  }
}

MergeVerdict Merger::take(int station, int stream, std::string_view bytes, std::int64_t arrival_ms) {
  latest_ms_ = std::max(latest_ms_, arrival_ms);
  expire(latest_ms_);
  StationShare& who = stations_[std::size_t(station)];
  who.last_heard_ms = std::max(who.last_heard_ms, arrival_ms);
  const std::uint64_t key = std::hash<std::string_view>{}(bytes);
  // The oldest frame of these bytes within the window that this stream has
  // not brought yet.
  Frame* match = nullptr;
  std::uint64_t match_id = UINT64_MAX;
  auto [b, e] = by_key_.equal_range(key);
  for (auto i = b; i != e; ++i) {
    // Ids keep counting while the deque loses its front, so the index is the difference: with
    // first_id_ at 10, id 12 is frames_[2].
    Frame& f = frames_[std::size_t(i->second - first_id_)];
    // Entries of one key come in no promised order, hence the search for the smallest id;
    // comparing the bytes rules out a hash collision.
    if (i->second > match_id || f.bytes != bytes) continue;
    if (f.arrival_ms < arrival_ms - window_ms_ || f.arrival_ms > arrival_ms + window_ms_) continue;
    if (std::find(f.streams.begin(), f.streams.end(), stream) != f.streams.end()) continue;
    match = &f;
    match_id = i->second;
  }
  if (match) {
    match->streams.push_back(stream);
    if (std::find(match->stations.begin(), match->stations.end(), station) == match->stations.end()) {
      // The frame's sole station loses its exclusive count only when a second one joins; a new
      // session of a station already listed changes no share.
      if (match->stations.size() == 1) --stations_[std::size_t(match->stations.front())].only_it;
      match->stations.push_back(station);
      ++who.frames;
    }
    return MergeVerdict::AlreadyHeard;
  }
  by_key_.emplace(key, first_id_ + frames_.size());
  frames_.push_back({arrival_ms, key, std::string(bytes), {stream}, {station}});
  ++frames_total_;
  ++who.frames;
  ++who.only_it;
  return MergeVerdict::New;
}

MergeVerdict Merger::local(std::string_view bytes, std::int64_t arrival_ms) { return take(0, 0, bytes, arrival_ms); }

MergeVerdict Merger::foreign(const NetLine& line, std::int64_t arrival_ms) {
  if (line.station == own_) {
    ++own_name_;
    return MergeVerdict::OwnName;
  }
  auto [it, added] = stream_ids_.try_emplace({line.station, line.session}, int(streams_.size()));
  if (added) streams_.emplace_back();
  if (seen_before(streams_[std::size_t(it->second)], line.sequence)) {
    ++duplicates_;
    return MergeVerdict::Duplicate;
  }
  return take(station_index(line.station), it->second, line.bytes, arrival_ms);
}

std::vector<StationShare> Merger::shares() const {
  std::vector<StationShare> out(stations_.begin(), stations_.end());
  std::sort(out.begin() + 1, out.end(), [](const StationShare& a, const StationShare& b) { return a.station < b.station; });
  return out;
}

}  // namespace vorn::network
