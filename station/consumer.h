#pragma once
// A consumer of the station core's stream. For each line the core first hands
// every consumer the line as it came in (the journal writer writes it there,
// before any decoder has run), then the records of its frames in the fixed
// order telemetry, GGA, APRS. A new consumer overrides what it needs and is
// subscribed with one call (StationCore::subscribe).
#include "station/records.h"

namespace vorn::station {

enum class FrameKind { Telemetry, Gga, Aprs };

enum class SessionStart {
  Connection,  // a serial connection was opened: its resets are done
  Replay,      // a replay starts: its resets are done
};

class Consumer {
 public:
  virtual ~Consumer() = default;
  virtual void on_session(SessionStart) {}
  virtual void on_line(const LineRecord&) {}
  virtual void on_telemetry(const TelemetryRecord&) {}
  // Every GGA sentence, whatever its end (Rejected included).
  virtual void on_gga(const GgaRecord&) {}
  // NoFix and Position reports.
  virtual void on_aprs(const AprsRecord&) {}
  // A telemetry frame or an APRS report whose marker was found but that did
  // not decode (the displays keep their values).
  virtual void on_rejected(const LineRecord&, FrameKind) {}
};

}  // namespace vorn::station
