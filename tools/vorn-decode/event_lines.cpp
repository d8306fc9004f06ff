/*
 * Builds an event's JSON object by appending to one string: three fixed text fields, then the
 * numbers present, then a non-empty detail.
 */
#include "tools/vorn-decode/event_lines.h"

#include "rows/output.h"
#include "text/ansi.h"

namespace vorn::decode {

void append_json_text(std::string& out, std::string_view latin1) {
  out.push_back('"');
  for (char ch : vcl::latin1_to_utf8(latin1)) {
    // Where char is signed, a UTF-8 byte above 0x7F would be negative, pass for a control
    // character and index hex out of range.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c < 0x20 || c == 0x7F) {
      static const char hex[] = "0123456789abcdef";
      out += "\\u00";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
}

// The age of the data is written as age_s; the other numbers under their own names.
std::string event_json(const station::FlightEvent& e) {
  using station::EventKind;
  const bool age = e.kind == EventKind::Stale || e.kind == EventKind::Lost || e.kind == EventKind::Silence;
  std::string s = "{\"journal_time\":";
  append_json_text(s, e.journal_time);
  s += ",\"event\":";
  append_json_text(s, station::event_name(e.kind));
  s += ",\"source\":";
  append_json_text(s, e.source);
  auto number = [&](const char* name, const std::optional<double>& v, int decimals) {
    // An absent value drops its key and comma too; the leading comma is valid because journal_time
    // is already written.
    if (!v) return;
    s += ",\"";
    s += name;
    s += "\":";
    append_number(s, *v, decimals);
  };
  number(age ? "age_s" : "value", e.value, 6);
  number("utc_seconds", e.utc_seconds, 2);
  number("altitude_m", e.altitude_m, 2);
  number("latitude", e.latitude, 7);
  number("longitude", e.longitude, 7);
  if (!e.detail.empty()) {
    s += ",\"detail\":";
    append_json_text(s, e.detail);
  }
  s += '}';
  return s;
}

}  // namespace vorn::decode
