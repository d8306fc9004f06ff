#pragma once
// The objects the amateur tracking network takes: one telemetry object per
// accepted position of the payload (a JSON object of one line), and the
// station's listener object. Numbers are written in the C notation whatever
// the locale. Plain C++, no Qt.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::network {

inline constexpr std::string_view kSoftwareName = "VORN";
inline constexpr std::string_view kSoftwareVersion = "1.0";

struct SondehubIdentity {
  std::string uploader_callsign;
  std::string payload_callsign;
  bool dev = false;
};

struct SondehubPosition {
  double datetime_s = 0;       // the position's own time, seconds since 1970 UTC
  double received_s = 0;       // when the station received it, seconds since 1970 UTC
  double latitude = 0, longitude = 0;  // decimal degrees, north and east positive
  double altitude = 0;                 // metres
  std::optional<int> sats;
  std::optional<double> vel_v;    // metres per second, up positive
  std::optional<double> vel_h;    // metres per second
  std::optional<double> heading;  // degrees from true north, [0, 360)
  std::optional<double> temp;     // °C
  std::optional<double> batt;     // volts
  // The last telemetry frame's measures, by field name.
  std::vector<std::pair<std::string, double>> custom;
  std::optional<std::array<double, 3>> uploader_position;  // [lat, lon, alt]
};

// "2026-12-22T10:00:00.000000Z" for seconds since 1970 UTC (to the microsecond).
std::string iso8601_utc(double epoch_s);

// The position's time from a time of the UTC day (seconds) and the station's
// time (seconds since 1970): the station's UTC date, a day earlier or later
// when the two are more than 12 h apart (a fix just before midnight received
// just after it, or the reverse).
double date_time_of_day(double utc_of_day_s, double reference_epoch_s);

// A measure's field name from its name in the measure names file: lower-case
// ASCII, every other character '_', the blanks around it dropped; empty when
// nothing is left.
std::string custom_field_name(std::string_view measure_name);

// The custom fields of a frame's eight measures named after `names` (the
// measure names file's first eight): a name that is empty, or that is taken
// by a standard field or an earlier measure, becomes "measureN".
std::vector<std::string> custom_field_names(const std::vector<std::string>& names);

// Whether a position may be sent at all: not 0,0, not 0 satellites, finite.
bool sondehub_position_sendable(const SondehubPosition& p);

// The telemetry object, on one line.
std::string sondehub_telemetry_json(const SondehubIdentity& id, const SondehubPosition& p);

// The listener object: the station at `position` ([lat, lon, alt]).
std::string sondehub_listener_json(const SondehubIdentity& id, const std::array<double, 3>& position, bool mobile);

// `s` as a JSON string (quotes included), bytes above 0x7f taken as Latin-1.
std::string json_string(std::string_view s);

}  // namespace vorn::network
