/*
 * Builds the telemetry and listener objects as JSON text by hand. An object starts as "{", each
 * field helper appends its comma, name and value to the same string, and the building function
 * closes it. Numbers go through std::to_chars, which ignores the locale. Field names are written
 * without escaping, only text values pass through json_string, so the names of measures need
 * custom_field_names first. Latitude, longitude and altitude are written unchecked, so
 * sondehub_position_sendable has to be asked before sondehub_telemetry_json is called.
 */
#include "network/sondehub_telemetry.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <set>

namespace vorn::network {
namespace {

void append_number(std::string& out, double v, int decimals) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
  // Trailing zeros say nothing; "-0" is 0.
  if (text.find('.') != std::string_view::npos) {
    while (text.back() == '0') text.remove_suffix(1);
    if (text.back() == '.') text.remove_suffix(1);
  }
  // A tiny negative value such as -0.0000001 at 6 decimals is written "-0.000000" and is cut down
  // to "-0" above.
  if (text == "-0") text = "0";
  out += text;
}

void field(std::string& out, std::string_view name) {
  // A length over 1 means that something follows the opening brace, so a comma is due. This relies
  // on out having started as exactly "{".
  out += out.size() > 1 ? ",\"" : "\"";
  out += name;
  out += "\":";
}

void text_field(std::string& out, std::string_view name, std::string_view value) {
  field(out, name);
  out += json_string(value);
}

void number_field(std::string& out, std::string_view name, double v, int decimals) {
  field(out, name);
  append_number(out, v, decimals);
}

void position_field(std::string& out, std::string_view name, const std::array<double, 3>& p) {
  field(out, name);
  out += '[';
  append_number(out, p[0], 6);
  out += ',';
  append_number(out, p[1], 6);
  out += ',';
  append_number(out, p[2], 1);
  out += ']';
}

// The fields of the network's format and those this station sends: no measure takes their name.
const std::set<std::string, std::less<>>& standard_fields() {
  static const std::set<std::string, std::less<>> names{
      "software_name", "software_version", "uploader_callsign", "time_received", "payload_callsign", "datetime",
      "lat", "lon", "alt", "frame", "sats", "batt", "temp", "humidity", "pressure", "vel_v", "vel_h", "heading",
      "tx_frequency", "frequency", "modulation", "snr", "rssi", "uploader_position", "uploader_radio",
      "uploader_antenna", "dev", "telemetry_hidden", "historical", "upload_time", "raw", "mobile",
      "uploader_contact_email"};
  return names;
}

}  // namespace

std::string json_string(std::string_view s) {
  std::string out = "\"";
  static const char hex[] = "0123456789abcdef";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else if (c >= 0x80) {  // Latin-1 to UTF-8
      // A Latin-1 character always fits in two UTF-8 bytes: 0xe9 gives 0xc0 | 3 = 0xc3, then 0x80
      // | 0x29 = 0xa9.
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

std::string iso8601_utc(double epoch_s) {
  using namespace std::chrono;
  // Rounded once, to whole microseconds, before the split into fields. A fraction that rounds up
  // to a full second therefore carries into the seconds, the minutes and the date.
  const auto us = static_cast<std::int64_t>(std::llround(epoch_s * 1e6));
  // Division rounded down, as plain integer division rounds toward zero and would give times
  // before 1970 the wrong day. For us = -1 it gives day -1 and in_day 86399999999, that is
  // 23:59:59.999999 on 31 December 1969.
  const std::int64_t day = (us >= 0 ? us : us - 86'400'000'000 + 1) / 86'400'000'000;
  const std::int64_t in_day = us - day * 86'400'000'000;
  const year_month_day ymd{sys_days{days{day}}};
  const std::int64_t s = in_day / 1'000'000;
  char buf[40];
  auto two = [](char* p, std::int64_t v) {
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
  };
  const int y = static_cast<int>(ymd.year());
  buf[0] = static_cast<char>('0' + y / 1000 % 10);
  buf[1] = static_cast<char>('0' + y / 100 % 10);
  buf[2] = static_cast<char>('0' + y / 10 % 10);
  buf[3] = static_cast<char>('0' + y % 10);
  buf[4] = '-';
  two(buf + 5, static_cast<unsigned>(ymd.month()));
  buf[7] = '-';
  two(buf + 8, static_cast<unsigned>(ymd.day()));
  buf[10] = 'T';
  two(buf + 11, s / 3600);
  buf[13] = ':';
  two(buf + 14, s / 60 % 60);
  buf[16] = ':';
  two(buf + 17, s % 60);
  buf[19] = '.';
  std::int64_t frac = in_day % 1'000'000;
  // Filled from the last digit back to the first, so a small fraction keeps its leading zeros:
  // 1500 microseconds gives 001500.
  for (int i = 25; i >= 20; --i, frac /= 10) buf[i] = static_cast<char>('0' + frac % 10);
  buf[26] = 'Z';
  return std::string(buf, 27);
}

double date_time_of_day(double utc_of_day_s, double reference_epoch_s) {
  // Midnight UTC of the reference day; floor keeps this right for times before 1970 as well.
  const double day = std::floor(reference_epoch_s / 86400.0) * 86400.0;
  double t = day + utc_of_day_s;
  // A fix at 86399 s received 5 s after midnight first lands 86394 s ahead of the reference. That
  // is over 43200, so a day is taken off and the fix ends up 6 s before its reception.
  if (t - reference_epoch_s > 43200.0) t -= 86400.0;
  else if (reference_epoch_s - t > 43200.0) t += 86400.0;
  return t;
}

std::string custom_field_name(std::string_view name) {
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r')) name.remove_suffix(1);
  std::string out;
  out.reserve(name.size());
  // Works on bytes, so a character that takes two bytes in UTF-8 gives two underscores. " Temp
  // ext." becomes "temp_ext_".
  for (unsigned char c : name) {
    if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += static_cast<char>(c);
    else out += '_';
  }
  return out;
}

std::vector<std::string> custom_field_names(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  std::set<std::string, std::less<>> taken;
  // Eight names come out whatever the length of names: missing ones are treated as empty and extra
  // ones are ignored. The position in the result is thus the measure's number less one.
  for (std::size_t i = 0; i < 8; ++i) {
    std::string n = i < names.size() ? custom_field_name(names[i]) : std::string();
    const std::string fallback = "measure" + std::to_string(i + 1);
    // The comparison is made on the cleaned name, so "Temp" as the first measure becomes "temp",
    // meets the standard field and turns into "measure1".
    if (n.empty() || standard_fields().count(n) || taken.count(n)) n = fallback;
    if (taken.count(n)) n = fallback + "_";
    taken.insert(n);
    out.push_back(std::move(n));
  }
  return out;
}

bool sondehub_position_sendable(const SondehubPosition& p) {
  // JSON has no way to write NaN or infinity, and these three values are written without a further
  // test.
  if (!std::isfinite(p.latitude) || !std::isfinite(p.longitude) || !std::isfinite(p.altitude)) return false;
  if (p.latitude == 0 && p.longitude == 0) return false;
  // An unknown satellite count does not hold the position back; only a known count of 0 does.
  if (p.sats && *p.sats == 0) return false;
  return std::abs(p.latitude) <= 90 && std::abs(p.longitude) <= 180;
}

std::string sondehub_telemetry_json(const SondehubIdentity& id, const SondehubPosition& p) {
  std::string out = "{";
  text_field(out, "software_name", kSoftwareName);
  text_field(out, "software_version", kSoftwareVersion);
  text_field(out, "uploader_callsign", id.uploader_callsign);
  text_field(out, "time_received", iso8601_utc(p.received_s));
  text_field(out, "payload_callsign", id.payload_callsign);
  text_field(out, "datetime", iso8601_utc(p.datetime_s));
  number_field(out, "lat", p.latitude, 6);
  number_field(out, "lon", p.longitude, 6);
  number_field(out, "alt", p.altitude, 1);
  if (p.sats) number_field(out, "sats", *p.sats, 0);
  auto optional = [&](std::string_view name, const std::optional<double>& v, int decimals) {
    // An absent or non-finite value leaves its field out altogether, so the object never holds a
    // null or a made-up 0 for it.
    if (v && std::isfinite(*v)) number_field(out, name, *v, decimals);
  };
  optional("vel_v", p.vel_v, 2);
  optional("vel_h", p.vel_h, 2);
  optional("heading", p.heading, 1);
  optional("temp", p.temp, 2);
  optional("batt", p.batt, 3);
  if (p.uploader_position) position_field(out, "uploader_position", *p.uploader_position);
  // The network's description has the mark as a text: present means test data.
  if (id.dev) text_field(out, "dev", "true");
  // The names go in as they are, which is why they must hold no quote or backslash.
  for (const auto& [name, value] : p.custom)
    if (std::isfinite(value)) number_field(out, name, value, 4);
  out += '}';
  return out;
}

std::string sondehub_listener_json(const SondehubIdentity& id, const std::array<double, 3>& position, bool mobile) {
  std::string out = "{";
  text_field(out, "software_name", kSoftwareName);
  text_field(out, "software_version", kSoftwareVersion);
  text_field(out, "uploader_callsign", id.uploader_callsign);
  position_field(out, "uploader_position", position);
  text_field(out, "uploader_radio", "");
  text_field(out, "uploader_antenna", "");
  text_field(out, "uploader_contact_email", "");
  field(out, "mobile");
  out += mobile ? "true" : "false";
  // Here the mark is a bare boolean, unlike the text "true" of the telemetry object.
  if (id.dev) {
    field(out, "dev");
    out += "true";
  }
  out += '}';
  return out;
}

}  // namespace vorn::network
