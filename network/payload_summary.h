#pragma once
// The summary of the payload's position that the chase-map tools of balloon
// teams listen for: one JSON object per UDP datagram, made for every accepted
// fix of the merged stream. Plain C++, no Qt: the window sends the datagrams.
//
// What a fix does not carry comes from the rest of the stream: the speed and
// heading from the fix before it, the temperature and the battery voltage
// from the last telemetry frame (measure 2, the outside temperature in °C;
// measure 4, the battery in mV), the comment from the payload's last APRS
// position report (the text after its altitude). The callsign is the
// settings' udp_callsign, else the payload's APRS source ([payload] callsign,
// or the source recognised on the GGA track), else "VORN": never another
// transmitter heard on the channel.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "station/accepted_positions.h"
#include "station/consumer.h"

namespace vorn::network {

// The port the chase-map tools listen on.
inline constexpr int kPayloadSummaryPort = 55672;

struct PayloadSummary {
  std::string callsign;   // Latin-1, as every text of the station
  double latitude = 0;    // decimal degrees, north positive
  double longitude = 0;   // decimal degrees, east positive
  double altitude = 0;    // metres
  double speed = -1;      // km/h, -1 when not known
  double heading = -1;    // degrees true, -1 when not known
  std::string time;       // "HH:MM:SS", UTC of the fix
  std::string comment;    // Latin-1 (the bytes of the APRS line)
  double temp = -1;       // °C, -1 when not known
  int sats = -1;          // satellites, -1 when not known
  double batt_voltage = -1;  // volts, -1 when not known
};

// One JSON object, keys in the order the tools document them.
std::string payload_summary_json(const PayloadSummary& s);

// Where the summaries go: `udp_summary` = "host:port" (an IPv6 address in
// brackets: "[::1]:55672"), or "host" alone for port 55672.
struct SummaryTarget {
  std::string host;
  int port = kPayloadSummaryPort;
};
std::optional<SummaryTarget> parse_summary_target(std::string_view text, std::string& why);

// The consumer of the merged stream that makes them. A replayed line makes
// none (a replay is not where the payload is now), nor does a late fix (an
// older position after a newer one would move the tools' marker back), nor a
// fix at latitude and longitude both 0.
class PayloadSummaries : public station::Consumer {
 public:
  // `callsign`: the settings' one (UTF-8); empty to take the payload's.
  PayloadSummaries(std::string callsign, std::function<void(const std::string& json)> send);
  // The payload's APRS sources ([payload] callsign).
  void set_payload(const station::PayloadSettings& payload) { accepted_.set_payload(payload); }

  void on_session(station::SessionStart) override;
  void on_telemetry(const station::TelemetryRecord& r) override;
  void on_gga(const station::GgaRecord& r) override;
  void on_aprs(const station::AprsRecord& r) override;

  long made() const { return made_; }

 private:
  struct Fix {
    double time, latitude, longitude;
  };
  std::string callsign_setting_;
  std::function<void(const std::string&)> send_;
  station::AcceptedPositions accepted_;
  std::string comment_;
  std::optional<double> temp_, batt_;
  std::optional<Fix> previous_;
  long made_ = 0;
};

}  // namespace vorn::network
