#pragma once
// The reader of the core's stream that makes the telemetry objects of the
// amateur tracking network: one per accepted position of the payload, with
// its satellites (GGA), its vertical and horizontal speed and heading from
// the position before it, and the last telemetry frame's measures as custom
// fields named after the measure names file (temp and batt as the settings
// say). Plain C++, no Qt.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "decoders/telemetry.h"
#include "network/sondehub_settings.h"
#include "network/sondehub_telemetry.h"
#include "station/accepted_positions.h"

namespace vorn::network {

class SondehubFeed : public station::Consumer, private station::PositionListener {
 public:
  // The station's time of a line, seconds since 1970 UTC (the clock for a
  // line of the link, the journal's date and time for a replayed one); nothing
  // when it is not known (the position is then not sent).
  using LineTime = std::function<std::optional<double>(const station::LineRecord&)>;
  using Sink = std::function<void(std::string telemetry_json)>;

  SondehubFeed(const SondehubSettings& settings, const std::vector<std::string>& measure_names,
               const station::PayloadSettings& payload, LineTime line_time, Sink sink);

  void on_session(station::SessionStart s) override;
  void on_line(const station::LineRecord& r) override;
  void on_telemetry(const station::TelemetryRecord& r) override;
  void on_gga(const station::GgaRecord& r) override;
  void on_aprs(const station::AprsRecord& r) override;

  long made() const { return made_; }        // objects handed to the sink
  long skipped() const { return skipped_; }  // accepted positions not sendable (0,0, no satellite, no time)
  const station::AcceptedPositions& accepted() const { return accepted_; }

 private:
  void position(const station::AcceptedPosition& p) override;

  SondehubIdentity identity_;
  int temp_measure_, batt_measure_;
  std::vector<std::string> names_;
  LineTime line_time_;
  Sink sink_;
  station::AcceptedPositions accepted_;
  std::optional<double> line_s_;                  // the time of the line being read
  std::optional<int> sats_;                       // of the GGA sentence being read
  std::optional<TelemetryFrame> frame_;           // the last one
  struct Last {
    double t, latitude, longitude, altitude;
  };
  std::optional<Last> last_;
  long made_ = 0, skipped_ = 0;
};

}  // namespace vorn::network
