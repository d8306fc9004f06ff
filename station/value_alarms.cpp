/*
 * Turns the text of the alarm settings into limits per key, then compares each telemetry measure,
 * altitude and vertical speed that has a limit with them as records arrive. check keeps one status
 * per key: leaving the limits raises an alarm and sends one event, and the alarm lasts until the
 * value is back inside by the dead band. Acknowledging silences an alarm without ending it.
 * needs_sound takes the current time and decides from the same statuses when to sound.
 */
#include "station/value_alarms.h"

#include <charconv>
#include <cmath>

#include "settings/ini_text.h"
#include "text/number_text.h"

namespace vorn::station {
namespace {

// The order fixes the indices: on_telemetry uses a measure's own index as its key, and kAltitude
// and kVerticalSpeed point at the last two names.
constexpr std::array<std::string_view, kAlarmKeys> kKeyNames = {
    "measure1", "measure2", "measure3", "measure4", "measure5",
    "measure6", "measure7", "measure8", "altitude_m", "vertical_speed_m_s"};
constexpr int kAltitude = 8, kVerticalSpeed = 9;
constexpr double kDefaultDeadBand = 0.02;  // of the range

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The whole trimmed text must be consumed: "12 V" stops at the blank and "1e3" at the e, so both
// give nothing.
std::optional<double> number(std::string_view text) {
  const std::string_view t = trimmed(text);
  if (t.empty()) return std::nullopt;
  const char* first = t.data();
  if (*first == '+') ++first;  // from_chars takes no '+'
  double v = 0;
  const auto [end, ec] = std::from_chars(first, t.data() + t.size(), v, std::chars_format::fixed);
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string number_text(double v) { return vcl::general_text(v, 10); }

// Starts from fresh settings, so limits read before the error are not returned.
AlarmSettings failed(std::string message) {
  AlarmSettings s;
  s.error = std::move(message);
  return s;
}

}  // namespace

std::string_view alarm_key_name(int key) {
  return key >= 0 && key < kAlarmKeys ? kKeyNames[static_cast<std::size_t>(key)] : std::string_view();
}

std::optional<int> alarm_key_index(std::string_view name) {
  for (int i = 0; i < kAlarmKeys; ++i)
    if (kKeyNames[static_cast<std::size_t>(i)] == name) return i;
  return std::nullopt;
}

// Limits 10 and 60 without a set band give 0.02 * 50 = 1; a lone minimum of -50 also gives 1.
double AlarmLimit::dead_band() const {
  if (deadband) return *deadband;
  if (min && max) return kDefaultDeadBand * (*max - *min);
  if (min) return kDefaultDeadBand * std::fabs(*min);
  if (max) return kDefaultDeadBand * std::fabs(*max);
  return 0;
}

AlarmSettings alarm_settings_from(const std::map<std::string, std::string>& pairs) {
  AlarmSettings s;
  for (const auto& [key, text] : pairs) {
    // The last underscore, since names contain some too: altitude_m_min splits into altitude_m and
    // min.
    const std::size_t cut = key.rfind('_');
    const std::optional<int> index = cut == std::string::npos ? std::nullopt : alarm_key_index(key.substr(0, cut));
    const std::string_view what = cut == std::string::npos ? std::string_view() : std::string_view(key).substr(cut + 1);
    if (!index || (what != "min" && what != "max" && what != "deadband"))
      return failed(key + ": not an alarm setting (measure1..measure8, altitude_m, vertical_speed_m_s, each "
                          "with _min, _max or _deadband)");
    const std::optional<double> v = number(text);
    if (!v) return failed(key + ": '" + text + "' is not a number");
    AlarmLimit& l = s.limits[static_cast<std::size_t>(*index)];
    if (what == "min") l.min = v;
    if (what == "max") l.max = v;
    if (what == "deadband") {
      if (*v < 0) return failed(key + ": a dead band is not negative ('" + text + "')");
      l.deadband = v;
    }
  }
  // Pairs are checked only once all keys are read: the map's order brings altitude_m_deadband
  // before altitude_m_max and altitude_m_min.
  for (int i = 0; i < kAlarmKeys; ++i) {
    const AlarmLimit& l = s.limits[static_cast<std::size_t>(i)];
    const std::string name(alarm_key_name(i));
    if (l.min && l.max && *l.min >= *l.max)
      return failed(name + "_min: " + number_text(*l.min) + " is not below " + name + "_max " +
                    number_text(*l.max));
    if (l.deadband && !l.set()) return failed(name + "_deadband: no " + name + "_min or " + name + "_max");
  }
  return s;
}

AlarmSettings alarm_settings_from_ini(std::string_view text) {
  return alarm_settings_from(settings::IniText(text).group("alarms"));
}

ValueAlarms::ValueAlarms(EventSink& sink, const AlarmLimits& limits) : sink_(sink), limits_(limits) {}

void ValueAlarms::set_limits(const AlarmLimits& limits) {
  limits_ = limits;
  // Statuses judged by the old limits are dropped, so a value still outside the new ones raises a
  // new alarm.
  clear();
}

void ValueAlarms::clear() {
  status_ = {};
  sound_pending_ = false;
  last_sound_.reset();
}

void ValueAlarms::on_session(SessionStart) { clear(); }

void ValueAlarms::on_telemetry(const TelemetryRecord& r) {
  for (int i = 0; i < kTelemetryMeasures; ++i)
    if (limits_[static_cast<std::size_t>(i)].set()) check(i, r.frame.value[static_cast<std::size_t>(i)], r.line);
}

void ValueAlarms::on_gga(const GgaRecord& r) {
  // A late fix of the merged stream has no vertical speed, and its altitude
  // is no longer the current one.
  if (r.end != GgaEnd::Complete || r.late) return;
  if (limits_[kAltitude].set()) check(kAltitude, r.altitude, r.line);
  if (limits_[kVerticalSpeed].set()) check(kVerticalSpeed, r.vitesse_verticale, r.line);
}

void ValueAlarms::check(int key, double value, const LineRecord& line) {
  const AlarmLimit& l = limits_[static_cast<std::size_t>(key)];
  AlarmStatus& s = status_[static_cast<std::size_t>(key)];
  s.value = value;
  if (s.active) {
    const double band = l.dead_band();
    // With limits 10 and 60 and a band of 1, an alarm raised at 61 stays active at 59.5 and ends
    // at 59.
    const bool back_in = (!l.min || value >= *l.min + band) && (!l.max || value <= *l.max - band);
    if (back_in) s.active = false;
    else if (l.min && value < *l.min) s.side = AlarmSide::Below;
    else if (l.max && value > *l.max) s.side = AlarmSide::Above;
    return;
  }
  const bool below = l.min && value < *l.min, above = l.max && value > *l.max;
  if (!below && !above) return;
  s.active = true;
  s.acknowledged = false;
  s.side = below ? AlarmSide::Below : AlarmSide::Above;
  s.journal_time.assign(line.journal_time);
  sound_pending_ = true;
  FlightEvent e;
  e.kind = EventKind::Alarm;
  e.journal_time.assign(line.journal_time);
  e.source = alarm_key_name(key);
  e.value = value;
  e.detail = e.source + " : " + number_text(value) +
             (below ? " sous le minimum " + number_text(*l.min) : " au-dessus du maximum " + number_text(*l.max));
  sink_.event(e);
}

void ValueAlarms::acknowledge() {
  for (AlarmStatus& s : status_)
    if (s.active) s.acknowledged = true;
  sound_pending_ = false;
}

bool ValueAlarms::any_active() const {
  for (const AlarmStatus& s : status_)
    if (s.active) return true;
  return false;
}

// A true answer is recorded as the sound having been made, so one caller should ask. A new alarm
// sounds at once, otherwise kSoundRepeat seconds must pass.
bool ValueAlarms::needs_sound(Clock::time_point now) {
  bool unacknowledged = false;
  for (const AlarmStatus& s : status_)
    if (s.active && !s.acknowledged) unacknowledged = true;
  if (!unacknowledged) {
    // An alarm that ended or was acknowledged before sounding leaves no sound behind.
    sound_pending_ = false;
    return false;
  }
  if (sound_pending_ || !last_sound_ || now - *last_sound_ >= std::chrono::duration<double>(kSoundRepeat)) {
    sound_pending_ = false;
    last_sound_ = now;
    return true;
  }
  return false;
}

}  // namespace vorn::station
