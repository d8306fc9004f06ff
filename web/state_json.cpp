/*
 * Writes the web state and the track as JSON, appended piece by piece to one string. state_json()
 * gives an object with the same outer keys at each call, null standing for an absent value;
 * track_json() gives an array of arrays. key() places the commas of the outer object through a
 * shared flag, while nested objects and arrays place their own.
 */
#include <charconv>
#include <cmath>

#include "text/json_string.h"
#include "web/utc_text.h"
#include "web/web_state.h"

namespace vorn::web {
namespace {

void number(std::string& out, double v) {
  // JSON has no infinity or NaN, and std::to_chars would write them as words.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[32];
  // The shortest text that reads back as the same double, so 100000 comes out as 1e+05, a valid
  // JSON number.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void number(std::string& out, const std::optional<double>& v) {
  if (v) number(out, *v);
  else out += "null";
}

// A UTF-8 text: the station's JSON writer takes Latin-1, so the bytes go in
// one by one only where they need no escape.
void utf8_string(std::string& out, const std::string& s) {
  out += '"';
  for (unsigned char c : s) {
    // Bytes from 0x80 up pass unchanged, which keeps multi-byte characters whole. Control
    // characters have the same code in Latin-1 and UTF-8, so the Latin-1 writer can escape them.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      vcl::append_json_chars(out, std::string_view(reinterpret_cast<const char*>(&c), 1));
    } else {
      out += char(c);
    }
  }
  out += '"';
}

// The key is written without escaping, so it must be a plain literal.
void key(std::string& out, const char* k, bool& first) {
  if (!first) out += ',';
  first = false;
  out += '"';
  out += k;
  out += "\":";
}

void lat_lon(std::string& out, const std::optional<LatLon>& p) {
  if (!p) {
    out += "null";
    return;
  }
  out += "{\"latitude\":";
  number(out, p->latitude);
  out += ",\"longitude\":";
  number(out, p->longitude);
  out += '}';
}

}  // namespace

std::string state_json(const WebState& s) {
  std::string o;
  o.reserve(1024);
  bool first = true;
  o += '{';
  key(o, "phase", first);
  utf8_string(o, s.phase);
  key(o, "altitude_m", first);
  number(o, s.altitude_m);
  key(o, "vertical_speed_m_s", first);
  number(o, s.vertical_speed_m_s);
  key(o, "latitude", first);
  // Latitude and longitude come from one optional position, so both are null or neither is.
  number(o, s.position ? std::optional<double>(s.position->latitude) : std::nullopt);
  key(o, "longitude", first);
  number(o, s.position ? std::optional<double>(s.position->longitude) : std::nullopt);
  key(o, "fix_utc", first);
  if (s.fix_utc.empty()) o += "null";
  else utf8_string(o, s.fix_utc);
  key(o, "sources", first);
  o += '{';
  // Names and states are matched by index: s.sources must follow the order of kSourceNames and
  // have an entry for each.
  for (std::size_t i = 0; i < kSourceNames.size(); ++i) {
    if (i) o += ',';
    o += '"';
    o += kSourceNames[i];
    o += "\":{\"state\":";
    utf8_string(o, s.sources[i].state);
    o += ",\"age_s\":";
    number(o, s.sources[i].age_s);
    o += '}';
  }
  o += '}';
  key(o, "prediction", first);
  if (!s.prediction) {
    o += "null";
  } else {
    const PredictionState& p = *s.prediction;
    o += "{\"kind\":";
    utf8_string(o, p.kind);
    o += ",\"latitude\":";
    number(o, p.latitude);
    o += ",\"longitude\":";
    number(o, p.longitude);
    o += ",\"time_to_landing_s\":";
    number(o, p.time_to_landing_s);
    o += ",\"uncertainty_m\":";
    number(o, p.uncertainty_m);
    o += ",\"from_fix_utc\":";
    utf8_string(o, p.from_fix_utc);
    o += ",\"path\":[";
    // Each path point is a bare pair, latitude first.
    for (std::size_t i = 0; i < p.path.size(); ++i) {
      if (i) o += ',';
      o += '[';
      number(o, p.path[i].latitude);
      o += ',';
      number(o, p.path[i].longitude);
      o += ']';
    }
    o += "]}";
  }
  key(o, "station", first);
  lat_lon(o, s.station);
  key(o, "range_m", first);
  number(o, s.range_m);
  key(o, "bearing_deg", first);
  number(o, s.bearing_deg);
  key(o, "others", first);
  o += '[';
  for (std::size_t i = 0; i < s.others.size(); ++i) {
    const OtherPosition& p = s.others[i];
    if (i) o += ',';
    o += "{\"name\":";
    utf8_string(o, p.name);
    o += ",\"latitude\":";
    number(o, p.latitude);
    o += ",\"longitude\":";
    number(o, p.longitude);
    o += ",\"age_s\":";
    number(o, p.age_s);
    o += '}';
  }
  o += ']';
  key(o, "launch", first);
  lat_lon(o, s.launch);
  key(o, "track_points", first);
  number(o, double(s.track_points));
  o += '}';
  return o;
}

std::string track_json(const std::vector<TrackPoint>& track) {
  std::string o;
  // 64 bytes a point is an estimate that spares reallocations; the 2 are the outer brackets.
  o.reserve(track.size() * 64 + 2);
  o += '[';
  for (std::size_t i = 0; i < track.size(); ++i) {
    const TrackPoint& p = track[i];
    if (i) o += ',';
    o += '[';
    // The position in the inner array gives the meaning: time, latitude, longitude, altitude. A
    // reader depends on this order.
    utf8_string(o, utc_text(p.unix_s));
    o += ',';
    number(o, p.latitude);
    o += ',';
    number(o, p.longitude);
    o += ',';
    number(o, p.altitude_m);
    o += ']';
  }
  o += ']';
  return o;
}

}  // namespace vorn::web
