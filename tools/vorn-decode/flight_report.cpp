/*
 * Builds the report by appending to one string in a fixed order of keys. Small lambdas write a key
 * with its comma and its value, so the order of their calls is the order in the object, while the
 * nested refusals object and the events array set their own commas. Texts of the snapshot go
 * through vcl::append_json_string; the event lines go in as they come.
 */
#include "tools/vorn-decode/flight_report.h"

#include "rows/output.h"
#include "station/event_line.h"
#include "text/json_string.h"

namespace vorn::decode {

std::string flight_report_json(const station::FlightSnapshot& snap) {
  const station::FlightSummary& m = snap.summary;
  std::string s = "{";
  // The string holds just the opening brace before the first key, so a size above 1 means that a
  // member is already there and a comma has to come first.
  auto key = [&](const char* name) {
    if (s.size() > 1) s += ',';
    s += '"';
    s += name;
    s += "\":";
  };
  // The key is written even when the value is absent, so the set of keys is the same in every
  // report.
  auto number = [&](const char* name, const std::optional<double>& v, int decimals) {
    key(name);
    if (v) append_number(s, *v, decimals);
    else s += "null";
  };
  auto count = [&](const char* name, long v) {
    key(name);
    s += std::to_string(v);
  };
  key("phase");
  vcl::append_json_string(s, station::phase_name(snap.phase));
  number("launch_utc", m.launch_utc, 2);
  number("launch_altitude_m", m.launch_altitude_m, 1);
  number("launch_latitude", m.launch_latitude, 7);
  number("launch_longitude", m.launch_longitude, 7);
  number("burst_utc", m.burst_utc, 2);
  number("burst_altitude_m", m.burst_altitude_m, 1);
  number("burst_latitude", m.burst_latitude, 7);
  number("burst_longitude", m.burst_longitude, 7);
  number("float_utc", m.float_utc, 2);
  number("float_altitude_m", m.float_altitude_m, 1);
  number("max_altitude_m", m.max_altitude_m, 1);
  number("max_altitude_utc", m.max_altitude_utc, 2);
  number("landing_utc", m.landing_utc, 2);
  number("landing_altitude_m", m.landing_altitude_m, 1);
  number("landing_latitude", m.landing_latitude, 7);
  number("landing_longitude", m.landing_longitude, 7);
  number("ascent_rate_m_s", m.ascent_rate_m_s, 3);
  number("descent_rate_m_s", m.descent_rate_m_s, 3);
  number("duration_s", m.duration_s, 2);
  number("max_horizontal_speed_m_s", m.max_horizontal_speed_m_s, 2);
  number("ground_distance_m", m.ground_distance_m, 1);
  count("fixes_accepted", m.fixes_accepted);
  count("fixes_rejected", m.fixes_rejected);
  count("rejected_checksum", m.rejected_checksum);
  count("rejected_no_altitude", m.rejected_no_altitude);
  count("rejected_time", m.rejected_time);
  count("rejected_jump", m.rejected_jump);
  // Every reason a position was refused for, under the names of the accepted positions.
  key("refusals");
  s += '{';
  // The order has to follow the enumerators of station::Refusal: the loop casts its index to that
  // type for the name and takes the count at the same index.
  const long reasons[] = {m.rejected_checksum, m.rejected_no_altitude, m.rejected_time,
                          m.rejected_jump,     m.rejected_altitude,    m.rejected_zero_position};
  for (std::size_t i = 0; i < station::kRefusals; ++i) {
    if (i > 0) s += ',';
    vcl::append_json_string(s, station::refusal_name(static_cast<station::Refusal>(i)));
    s += ':';
    s += std::to_string(reasons[i]);
  }
  s += '}';
  key("payload");
  if (m.payload_callsign.empty()) s += "null";
  else vcl::append_json_string(s, m.payload_callsign);
  count("other_aprs_reports", m.other_aprs_reports);
  key("missing");
  if (snap.missing.empty()) s += "null";
  else vcl::append_json_string(s, snap.missing);
  key("events");
  s += '[';
  for (std::size_t i = 0; i < snap.events.size(); ++i) {
    if (i > 0) s += ',';
    // Appended without quotes or escaping, so each line has to be a complete JSON value by itself.
    s += station::event_line(snap.events[i]);
  }
  s += "]}";
  return s;
}

}  // namespace vorn::decode
