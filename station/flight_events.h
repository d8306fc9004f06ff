#pragma once
// What the trackers of the station's stream tell beyond the records: data
// lost and restored, flight phases, alarms. Each event carries the journal
// time of the line that brought it (or, for a time-out, the last accepted
// stamp plus the threshold), so that a live run and its replay tell the same
// events at the same times. Plain C++, no Qt.
#include <optional>
#include <string>
#include <string_view>

namespace vorn::station {

enum class EventKind {
  Stale,     // a source has been quiet for longer than max(3 T, 5 s)
  Lost,      // ... for longer than max(10 T, 30 s)
  Restored,  // a lost or stale source gave two accepted frames again
  Silence,   // no byte at all for 30 s on an open port
  Launch,
  Burst,
  Float,
  Landing,
  Alarm,     // a value left its range
};

// The names scripts read ("stale", "lost", ... "alarm").
std::string_view event_name(EventKind kind);

struct FlightEvent {
  EventKind kind = EventKind::Stale;
  std::string journal_time;  // "hh:mm:ss"
  std::string source;        // "telemetry", "gga", "aprs", "link", or a measure key ("measure3", "altitude_m")
  // What else fits the event (each present where it means something):
  std::optional<double> utc_seconds;  // UTC time of the fix that marks it, seconds of the day
  std::optional<double> altitude_m;   // metres
  std::optional<double> latitude;     // decimal degrees, north positive
  std::optional<double> longitude;    // decimal degrees, east positive
  std::optional<double> value;        // the value that raised an alarm, or a source's age in seconds
  std::string detail;                 // a short French text for the operator
};

// Receives the events of one or more trackers, in order.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void event(const FlightEvent& e) = 0;
};

inline std::string_view event_name(EventKind kind) {
  switch (kind) {
    case EventKind::Stale: return "stale";
    case EventKind::Lost: return "lost";
    case EventKind::Restored: return "restored";
    case EventKind::Silence: return "silence";
    case EventKind::Launch: return "launch";
    case EventKind::Burst: return "burst";
    case EventKind::Float: return "float";
    case EventKind::Landing: return "landing";
    case EventKind::Alarm: return "alarm";
  }
  return "";
}

}  // namespace vorn::station
