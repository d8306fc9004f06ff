#pragma once
// Where the balloon is from the station: ground range, true bearing and its
// compass point, elevation angle and slant range, from the station's own
// position to the last accepted fix, with the age of both positions and what
// is missing when something cannot be told. A consumer of the station core;
// the page that shows it takes a snapshot when it wants one. Plain C++, no Qt.
#include <optional>
#include <string>
#include <string_view>

#include "station/accepted_positions.h"
#include "station/consumer.h"
#include "station/own_position.h"

namespace vorn::station {

// What keeps a figure from being given, as the operator reads it.
inline constexpr std::string_view kStationPositionUnknown = "position de la station inconnue";
inline constexpr std::string_view kBalloonPositionUnknown = "position du ballon inconnue";
inline constexpr std::string_view kStationAltitudeUnknown = "altitude de la station inconnue";
inline constexpr std::string_view kBalloonAltitudeUnknown = "altitude du ballon inconnue";

struct RangeBearingSnapshot {
  // From the two positions (nothing when either is unknown):
  std::optional<double> range_m;        // ground range along the geodesic on WGS 84, metres
  std::optional<double> bearing_deg;    // true bearing from the station, degrees clockwise from north, [0, 360)
  std::string_view compass_point;       // of the bearing, in French (N, NNE, ... O, ONO, NO, NNO); empty without
  // From the two positions and both altitudes:
  std::optional<double> elevation_deg;  // angle above the station's horizontal plane, degrees, [-90, 90]
  std::optional<double> slant_range_m;  // straight-line distance, metres
  // Ages, seconds: of the balloon's fix (live: since the core took its line;
  // in a replay: from its journal time stamp to that of the last line
  // replayed, across midnight), of the station's gpsd fix (a fixed position
  // has none).
  std::optional<double> fix_age_s;
  std::optional<double> own_position_age_s;

  // The positions used.
  std::optional<StationFix> station;
  std::optional<double> balloon_latitude_deg, balloon_longitude_deg, balloon_altitude_m;  // degrees, metres
  std::optional<double> balloon_utc_s;  // the fix's UTC time, seconds of the day

  // What is missing or not current, in French, joined by ", " (empty when
  // nothing is): kStationPositionUnknown, the gpsd state ("gpsd absent",
  // "pas de fix"), kBalloonPositionUnknown, kStationAltitudeUnknown,
  // kBalloonAltitudeUnknown.
  std::string missing;
  // Fixes whose coordinates are no position (a latitude beyond +-90, a
  // longitude beyond +-180): ignored, the last good fix kept.
  long ignored_fixes = 0;
};

class RangeBearing : public Consumer {
 public:
  // `own` is read at each snapshot (it must outlive this consumer).
  explicit RangeBearing(const OwnPosition& own) : own_(own) {}

  // A new connection or replay starts afresh: a fix of an earlier one is
  // not the balloon's position now.
  void on_session(SessionStart) override;
  void on_line(const LineRecord& line) override;
  // Every GGA record with a position (an altitude when it has one).
  void on_gga(const GgaRecord& r) override;
  // A position of the accepted stream (accepted_positions.h), of the line
  // on_line was last handed: what the window's pages read, in place of
  // on_gga, so that only the payload's believable positions count.
  void position(const AcceptedPosition& p);

  // The figures as they stand at `now` (monotonic).
  RangeBearingSnapshot snapshot(Clock::time_point now) const;

 private:
  struct Fix {
    double latitude_deg, longitude_deg;
    std::optional<double> altitude_m;
    double utc_s;
    Clock::time_point received;
    LineSource source;
    std::optional<int> journal_seconds;  // of the day, from its journal time stamp
  };

  const OwnPosition& own_;
  std::optional<Fix> fix_;
  std::optional<int> last_journal_seconds_;  // of the last line, for the replay's ages
  // The last line handed to on_line: where and when a position of it was received.
  LineSource line_source_ = LineSource::Link;
  Clock::time_point line_received_{};
  long ignored_fixes_ = 0;
};

// Seconds of the day of a journal time stamp "hh:mm:ss"; nothing for any
// other text.
std::optional<int> journal_seconds(std::string_view hh_mm_ss);

}  // namespace vorn::station
