/*
 * Builds the JSON text piece by piece: the three text members first, then the numbers that are
 * present, then a detail that is not empty.
 */
#include "station/event_line.h"

#include <cmath>

#include "text/json_string.h"
#include "text/number_text.h"

namespace vorn::station {

std::string event_line(const FlightEvent& e) {
  // The value of a time-out is the age of the data: its name says so.
  const bool age = e.kind == EventKind::Stale || e.kind == EventKind::Lost || e.kind == EventKind::Silence;
  std::string s = "{\"journal_time\":";
  vcl::append_json_string(s, e.journal_time);
  s += ",\"event\":";
  vcl::append_json_string(s, event_name(e.kind));
  s += ",\"source\":";
  vcl::append_json_string(s, e.source);
  auto number = [&](const char* name, const std::optional<double>& v, int decimals) {
    if (!v) return;
    s += ",\"";
    s += name;
    s += "\":";
    // JSON has no notation for NaN or infinity, and printing one would make the whole line
    // unreadable to a parser.
    if (std::isfinite(*v)) vcl::append_trimmed_fixed(s, *v, decimals);
    else s += "null";
  };
  number(age ? "age_s" : "value", e.value, 6);
  number("utc_seconds", e.utc_seconds, 2);
  number("altitude_m", e.altitude_m, 2);
  // Seven decimals resolve about 1 cm of latitude; the two used for metres would leave over a
  // kilometre.
  number("latitude", e.latitude, 7);
  number("longitude", e.longitude, 7);
  if (!e.detail.empty()) {
    s += ",\"detail\":";
    vcl::append_json_string(s, e.detail);
  }
  s += '}';
  return s;
}

}  // namespace vorn::station
