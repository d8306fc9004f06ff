/*
 * Sends local and foreign lines through the merger, and only those judged new go on to be counted,
 * announced and decoded. Between the start and the end of a replay, new lines are queued instead
 * of reaching the core. The settings function stands apart and only reads configuration values.
 */
#include "network/merged_stream.h"

#include "network/station_name.h"

namespace vorn::network {

MergeSettings merge_settings(const std::function<std::optional<std::string>(std::string_view key)>& setting) {
  MergeSettings r;
  const std::optional<std::string> station = setting("station");
  if (station && !station->empty()) {
    if (valid_station_name(*station))
      r.station = *station;
    else
      r.error = "[network] station=" + *station + ": nom de station invalide (A-Z a-z 0-9 _ - ., 64 au plus)";
  }
  const std::optional<std::string> window = setting("merge_window");
  if (window && !window->empty()) {
    std::size_t used = 0;
    long s = -1;
    try {
      // stol stops at the first character that is not a digit, so "30s" leaves `used` at 2 of 3
      // and is refused. When it throws, `s` stays -1 and fails the range test.
      s = std::stol(*window, &used);
    } catch (const std::exception&) {
    }
    if (used == window->size() && s >= 1 && s <= 3600)
      r.window_ms = std::int64_t(s) * 1000;
    else
      r.error = "[network] merge_window=" + *window + ": de 1 a 3600 secondes attendu (30 pris)";
  }
  return r;
}

void MergedStream::replay_started() {
  replaying_ = true;
  waiting_.replay_started();
  core.replay_started();
}

void MergedStream::replay_ended() {
  replaying_ = false;
  // Goes straight to the core, because take() already counted and announced these lines on
  // arrival.
  for (const station::WaitingLine& l : waiting_.take()) core.line_merged(l.line, l.time);
}

void MergedStream::take(std::string_view line, std::string_view time) {
  ++merged_;
  if (on_merged) on_merged(time, line);
  if (!replaying_) {
    core.line_merged(line, time);
    return;
  }
  // Copies the text, since the views need not outlive this call.
  waiting_.push(std::string(time), std::string(line));
}

void MergedStream::local_line(std::string_view line, std::string_view time, std::int64_t utc_ms) {
  if (merger.local(line, utc_ms) == MergeVerdict::New) take(line, time);
}

MergeVerdict MergedStream::remote_line(const NetLine& l, std::int64_t utc_ms) {
  const MergeVerdict v = merger.foreign(l, utc_ms);
  if (v == MergeVerdict::New) take(l.bytes, l.journal_time);
  return v;
}

}  // namespace vorn::network
