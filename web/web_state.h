#pragma once
// What the live view shows, as plain values: the window's thread fills one
// from the page "Vol"'s view model, the landing predictor's outlook and the
// accepted track, and hands it to the server's thread, which never changes
// it. Plain C++, no Qt.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn::web {

struct LatLon {
  double latitude = 0, longitude = 0;
};

// One source's data: "OK", "STALE", "LOST", or "NONE" before its first frame.
struct SourceState {
  std::string state = "NONE";
  std::optional<double> age_s;
};

// The order of `sources` in the JSON object: telemetry, gga, aprs, link.
inline constexpr std::array<const char*, 4> kSourceNames{"telemetry", "gga", "aprs", "link"};

struct PredictionState {
  std::string kind;  // descent, burst_now, burst_at: as vorn-decode --predict writes it
  double latitude = 0, longitude = 0;
  double time_to_landing_s = 0;
  std::optional<double> uncertainty_m;
  std::string from_fix_utc;  // ISO 8601 UTC of the fix it starts from
  std::vector<LatLon> path;  // the predicted path down to the landing
};

// Another transmitter heard, or a chase car.
struct OtherPosition {
  std::string name;  // UTF-8
  double latitude = 0, longitude = 0;
  std::optional<double> age_s;
};

struct WebState {
  std::string phase = "unknown";  // the phase tracker's name, as vorn-decode --summary's "phase"
  std::optional<double> altitude_m, vertical_speed_m_s;
  std::optional<LatLon> position;  // the last accepted position
  std::string fix_utc;             // ISO 8601 UTC of the last accepted fix; empty before it
  std::array<SourceState, 4> sources{};
  std::optional<PredictionState> prediction;
  std::optional<LatLon> station;
  std::optional<double> range_m, bearing_deg;
  std::vector<OtherPosition> others;
  std::optional<LatLon> launch;  // the launch point (the first fix until a launch is seen)
  long track_points = 0;         // how many points /api/track holds
};

// One accepted position of the track.
struct TrackPoint {
  double unix_s = 0;  // UTC, seconds since 1970 (written ISO 8601)
  double latitude = 0, longitude = 0, altitude_m = 0;
};

// What the window hands the server at once: the state, and the track as it
// stands (shared, never changed once handed over).
struct Snapshot {
  WebState state;
  std::shared_ptr<const std::vector<TrackPoint>> track;
};

// The state as the JSON object of /api/state (and of each `state` event).
std::string state_json(const WebState& s);
// The track as /api/track writes it: [[utc, latitude, longitude, altitude_m], ...].
std::string track_json(const std::vector<TrackPoint>& track);

}  // namespace vorn::web
