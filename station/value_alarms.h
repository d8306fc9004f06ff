#pragma once
// Alarms on values: per measure a minimum and/or a maximum, read from the
// settings' [alarms] group:
//
//   [alarms]
//   measure3_max=45          ; a key is measure1 ... measure8 (the telemetry's
//   altitude_m_max=32000     ; physical values), altitude_m or
//   vertical_speed_m_s_min=-25  ; vertical_speed_m_s (of the GGA fixes)
//   measure3_deadband=0.5
//
// A value below its minimum or above its maximum starts an alarm: one Alarm
// event (with the journal time of the line that brought the value), and a
// sound that the window plays at once and again every minute until the
// operator acknowledges it (needs_sound). The alarm clears only when the
// value is back inside its range by the dead band: `key_deadband=`, or by
// default 2 % of max - min (2 % of the bound's size when only one is given),
// so that a value hovering at its limit raises one alarm, not one a frame.
// Everything starts afresh at a connection and at a replay start.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "station/consumer.h"
#include "station/flight_events.h"

namespace vorn::station {

inline constexpr int kAlarmKeys = 10;  // measure1..measure8, altitude_m, vertical_speed_m_s

// "measure1" ... "measure8", "altitude_m", "vertical_speed_m_s" for 0..9.
std::string_view alarm_key_name(int key);
// The index of a key name, or nothing.
std::optional<int> alarm_key_index(std::string_view name);

struct AlarmLimit {
  std::optional<double> min, max;
  std::optional<double> deadband;  // as given; dead_band() applies the default

  bool set() const { return min || max; }
  double dead_band() const;
};

using AlarmLimits = std::array<AlarmLimit, kAlarmKeys>;

// Limits read from settings; `error` names the key and says what is wrong
// ("measure3_max: 'abc' is not a number"); the limits are then all unset.
struct AlarmSettings {
  AlarmLimits limits{};
  std::string error;
  bool ok() const { return error.empty(); }
};

// From the pairs of the [alarms] group (key -> value text), as the window's
// settings reader gives them. Every key must be one of `KEY_min`, `KEY_max`,
// `KEY_deadband` with KEY above; values are decimal numbers with a point
// (blanks around are allowed); a dead band is not negative and goes with a
// minimum or a maximum; a minimum is below its maximum.
AlarmSettings alarm_settings_from(const std::map<std::string, std::string>& pairs);
// From the text of a settings file, read as every settings file is
// (settings/ini_text.h): the [alarms] group's keys. No group: no alarm.
AlarmSettings alarm_settings_from_ini(std::string_view text);

enum class AlarmSide { Below, Above };

struct AlarmStatus {
  bool active = false;
  bool acknowledged = false;
  AlarmSide side = AlarmSide::Above;
  double value = 0;          // the last value seen (while active: the latest one)
  std::string journal_time;  // when the current alarm started
};

class ValueAlarms : public Consumer {
 public:
  static constexpr double kSoundRepeat = 60;  // seconds between sounds of an unacknowledged alarm

  explicit ValueAlarms(EventSink& sink, const AlarmLimits& limits = {});

  // New limits; the alarms in course end without an event.
  void set_limits(const AlarmLimits& limits);
  const AlarmLimits& limits() const { return limits_; }

  void on_session(SessionStart) override;
  void on_telemetry(const TelemetryRecord& r) override;
  void on_gga(const GgaRecord& r) override;

  // The operator acknowledged: the alarms in course sound no more.
  void acknowledge();
  // Whether the window plays the alarm sound now: true at the first call
  // after an alarm started, then every kSoundRepeat seconds while an alarm is
  // active and unacknowledged. A true answer counts as the sound played.
  bool needs_sound(Clock::time_point now);

  const AlarmStatus& status(int key) const { return status_[key]; }
  bool any_active() const;

 private:
  void check(int key, double value, const LineRecord& line);
  void clear();

  EventSink& sink_;
  AlarmLimits limits_;
  std::array<AlarmStatus, kAlarmKeys> status_{};
  bool sound_pending_ = false;
  std::optional<Clock::time_point> last_sound_;
};

}  // namespace vorn::station
