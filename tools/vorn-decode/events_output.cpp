#include "tools/vorn-decode/events_output.h"

#include "tools/vorn-decode/output.h"

namespace vorn::decode {
namespace {

void append_string(std::string& out, std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  out.push_back('"');
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
}

void append_field(std::string& out, const char* name, const std::optional<double>& v, int decimals) {
  if (!v) return;
  out += ",\"";
  out += name;
  out += "\":";
  append_number(out, *v, decimals);
}

bool is_age(station::EventKind k) {
  return k == station::EventKind::Stale || k == station::EventKind::Lost || k == station::EventKind::Silence;
}

}  // namespace

void EventsOutput::event(const station::FlightEvent& e) {
  line_.assign("{\"journal_time\":");
  append_string(line_, e.journal_time);
  line_ += ",\"event\":";
  append_string(line_, station::event_name(e.kind));
  line_ += ",\"source\":";
  append_string(line_, e.source);
  append_field(line_, is_age(e.kind) ? "age_s" : "value", e.value, 6);
  append_field(line_, "utc_seconds", e.utc_seconds, 2);
  append_field(line_, "altitude_m", e.altitude_m, 2);
  append_field(line_, "latitude", e.latitude, 7);
  append_field(line_, "longitude", e.longitude, 7);
  if (!e.detail.empty()) {
    line_ += ",\"detail\":";
    append_string(line_, e.detail);
  }
  line_ += "}\n";
  out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

}  // namespace vorn::decode
