/*
 * Writes a station's position as a flat JSON object and reads such an object back with strict
 * checks. Decoding goes field by field and stops at the first bad one, leaving a French reason in
 * why, so a caller gets a complete position or none. The time travels as ISO 8601 text in UTC but
 * is held in milliseconds since 1970. Encoding writes whole seconds, so a position that goes out
 * and comes back loses its milliseconds.
 */
#include "network/station_position.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "network/flat_json.h"
#include "network/station_name.h"

namespace vorn::network {
namespace {

std::string number(double v, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Accepts a null pointer, so the result of find() can be passed straight in: a missing key, a
// value of another kind and a number too large for a double all give nullopt.
std::optional<double> number_of(const FlatValue* v) {
  if (!v || (v->kind != FlatValue::Kind::Number && v->kind != FlatValue::Kind::Integer)) return std::nullopt;
  double d = 0;
  const auto r = std::from_chars(v->text.data(), v->text.data() + v->text.size(), d);
  if (r.ec != std::errc() || !std::isfinite(d)) return std::nullopt;
  return d;
}

// Reads exactly n digits from at, with no sign or blank allowed, so "-5" is no month. out means
// something only when the result is true.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

// Takes milliseconds, while the overload for a double takes seconds: the type of the argument
// decides the unit.
std::string iso8601_utc(std::int64_t utc_ms) {
  // Rounds down before 1970 as well: -1 ms gives (-1 - 999) / 1000 = -1 s, that is 23:59:59 on 31
  // December 1969, where plain division would give 0.
  const std::time_t t = static_cast<std::time_t>(utc_ms >= 0 ? utc_ms / 1000 : (utc_ms - 999) / 1000);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::optional<std::int64_t> parse_iso8601_utc(std::string_view s) {
  int year, month, day, hour, minute, second;
  // The length is tested first, which makes the fixed positions up to s[19] valid to read.
  if (s.size() < 20 || !digits(s, 0, 4, year) || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
      !digits(s, 8, 2, day) || s[10] != 'T' || !digits(s, 11, 2, hour) || s[13] != ':' ||
      !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second))
    return std::nullopt;
  std::size_t i = 19;
  int ms = 0;
  if (s[i] == '.') {
    std::size_t n = 0;
    // Only the first three digits count, the rest are read and dropped: ".1239" gives 123.
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++n)
      if (n < 3) ms = ms * 10 + (s[i] - '0');
    if (n == 0) return std::nullopt;
    // Pads a short fraction to milliseconds: ".5" has n = 1 and goes from 5 to 50 to 500.
    for (; n < 3; ++n) ms *= 10;
  }
  // The Z must be the last character. If the text ended after the fraction, the first test is
  // already true and s[i] is not read.
  if (i + 1 != s.size() || s[i] != 'Z') return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  const std::time_t t = ::timegm(&tm);
  // timegm brings the fields into range in place, so 31 April comes back as 1 May and the day no
  // longer matches.
  if (tm.tm_mday != day) return std::nullopt;  // 31 April and the like
  return std::int64_t{t} * 1000 + ms;
}

std::string encode_station_position(const StationPosition& p) {
  // station and source go in without escaping, so they must hold no quote or backslash.
  // decode_station_position takes only a valid station name and the sources "fixe" and "gpsd".
  std::string out = "{\"station\":\"" + p.station + "\",\"latitude\":" + number(p.latitude_deg, 6) +
                    ",\"longitude\":" + number(p.longitude_deg, 6) + ",\"altitude_m\":" +
                    (p.altitude_m ? number(*p.altitude_m, 1) : std::string("null")) + ",\"utc\":\"" +
                    iso8601_utc(p.utc_ms) + "\",\"source\":\"" + p.source + "\"}";
  return out;
}

std::optional<StationPosition> decode_station_position(std::string_view payload, std::string& why) {
  FlatObject o;
  if (!parse_flat_object(payload, o, why)) return std::nullopt;
  StationPosition p;
  const FlatValue* station = o.find("station");
  if (!station || station->kind != FlatValue::Kind::String || !valid_station_name(station->text)) {
    why = "station absente ou invalide";
    return std::nullopt;
  }
  p.station = station->text;
  const auto lat = number_of(o.find("latitude"));
  const auto lon = number_of(o.find("longitude"));
  // These comparisons are both false for NaN and would let it pass; number_of has already turned
  // it away.
  if (!lat || *lat < -90 || *lat > 90 || !lon || *lon < -180 || *lon > 180) {
    why = "latitude ou longitude absente ou hors limites";
    return std::nullopt;
  }
  p.latitude_deg = *lat;
  p.longitude_deg = *lon;
  const FlatValue* alt = o.find("altitude_m");
  if (!alt) {
    why = "altitude_m absente";
    return std::nullopt;
  }
  // The key must be there, but a value of kind Other leaves altitude_m empty, for a station whose
  // altitude is not known. Anything else has to be a number within 100000 m either way.
  if (alt->kind != FlatValue::Kind::Other) {
    p.altitude_m = number_of(alt);
    if (!p.altitude_m || std::fabs(*p.altitude_m) > 100000) {
      why = "altitude_m invalide";
      return std::nullopt;
    }
  }
  const FlatValue* utc = o.find("utc");
  const auto utc_ms = utc && utc->kind == FlatValue::Kind::String ? parse_iso8601_utc(utc->text) : std::nullopt;
  if (!utc_ms) {
    why = "utc absent ou invalide";
    return std::nullopt;
  }
  p.utc_ms = *utc_ms;
  const FlatValue* source = o.find("source");
  if (!source || source->kind != FlatValue::Kind::String || (source->text != "fixe" && source->text != "gpsd")) {
    why = "source absente ou inconnue";
    return std::nullopt;
  }
  p.source = source->text;
  return p;
}

}  // namespace vorn::network
