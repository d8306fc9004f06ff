/*
 * Turns a NetLine into one flat JSON object and back. Encoding writes the six fields in a fixed
 * order; decoding looks them up by key and checks the values before it returns a line. Decoding
 * stops at the first failure: the caller gets no line, and `why` holds the reason, in French.
 */
#include "network/net_line.h"

#include "network/flat_json.h"
#include "network/station_name.h"
#include "text/json_string.h"


namespace vorn::network {
namespace {

bool journal_time_ok(std::string_view t) {
  if (t.size() != 8 || t[2] != ':' || t[5] != ':') return false;
  // The digits are checked before `two` does arithmetic on them.
  for (const std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
    if (t[i] < '0' || t[i] > '9') return false;
  // For "12:34:56", two(3) reads '3' and '4' and gives 34. 23:59:59 is the last time accepted:
  // 24:00:00 and a leap second's :60 are refused.
  const auto two = [&](std::size_t i) { return (t[i] - '0') * 10 + (t[i + 1] - '0'); };
  return two(0) < 24 && two(3) < 60 && two(6) < 60;
}

// A session id travels in JSON and in file names of the disk queue: printable
// ASCII without blanks, quotes or slashes.
bool session_ok(std::string_view s) {
  if (s.empty() || s.size() > 64) return false;
  for (const char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    if (b <= 0x20 || b >= 0x7f || b == '/' || b == '\\' || b == '"') return false;
  }
  return true;
}

// Milliseconds since 1970 up to the year 9999: beyond that is a broken clock
// or a forged message.
constexpr std::int64_t kLastUtcMs = 253402300799999;

}  // namespace

std::string encode_net_line(const NetLine& line) {
  std::string out;
  // The 110 covers the keys and punctuation (69 characters), the quotes of four strings (8) and
  // the time (8), which leaves 25 for the two numbers. Escapes can make the text longer; that only
  // costs a reallocation.
  out.reserve(line.bytes.size() + line.station.size() + line.session.size() + 110);
  out += "{\"station\":";
  vcl::append_json_string(out, line.station);
  out += ",\"session\":";
  vcl::append_json_string(out, line.session);
  out += ",\"sequence\":";
  out += std::to_string(line.sequence);
  out += ",\"utc_ms\":";
  out += std::to_string(line.utc_ms);
  out += ",\"journal_time\":";
  vcl::append_json_string(out, line.journal_time);
  out += ",\"line\":";
  vcl::append_json_string(out, line.bytes);
  out += '}';
  return out;
}

std::optional<NetLine> decode_net_line(std::string_view payload, std::size_t max_bytes, std::string& why) {
  // Checked before parsing, so an oversize message costs no parsing; exactly `max_bytes` still
  // passes.
  if (payload.size() > max_bytes) {
    why = "message de " + std::to_string(payload.size()) + " octets (plus de " + std::to_string(max_bytes) + ")";
    return std::nullopt;
  }
  FlatObject object;
  if (!parse_flat_object(payload, object, why)) return std::nullopt;
  NetLine line;
  const auto text = [&](const char* key, std::string& into) {
    const FlatValue* v = object.find(key);
    if (!v || v->kind != FlatValue::Kind::String) {
      why = std::string("champ \"") + key + "\" absent ou pas un texte";
      return false;
    }
    into = v->text;
    return true;
  };
  // Both bounds are inclusive, and `into` is written only once the value has passed.
  const auto integer = [&](const char* key, std::int64_t low, std::int64_t high, std::int64_t& into) {
    const FlatValue* v = object.find(key);
    if (!v || v->kind != FlatValue::Kind::Integer) {
      why = std::string("champ \"") + key + "\" absent ou pas un entier";
      return false;
    }
    if (v->integer < low || v->integer > high) {
      why = std::string("champ \"") + key + "\" hors limites";
      return false;
    }
    into = v->integer;
    return true;
  };
  // Read as signed, then converted: the lower bound of 1 keeps the conversion exact. It also keeps
  // 0 out of the sequences, the value a merger's Stream starts from in `contiguous`.
  std::int64_t sequence = 0;
  if (!text("station", line.station) || !text("session", line.session) ||
      !integer("sequence", 1, INT64_MAX, sequence) || !integer("utc_ms", 0, kLastUtcMs, line.utc_ms) ||
      !text("journal_time", line.journal_time))
    return std::nullopt;
  line.sequence = std::uint64_t(sequence);
  if (!valid_station_name(line.station)) {
    why = "nom de station invalide";
    return std::nullopt;
  }
  if (!session_ok(line.session)) {
    why = "session invalide";
    return std::nullopt;
  }
  if (!journal_time_ok(line.journal_time)) {
    why = "heure de journal invalide";
    return std::nullopt;
  }
  const FlatValue* bytes = object.find("line");
  if (!bytes || bytes->kind != FlatValue::Kind::String) {
    why = "champ \"line\" absent ou pas un texte";
    return std::nullopt;
  }
  // Each character becomes one byte again: U+00E9, two bytes in UTF-8, comes back as the single
  // byte 0xE9. Past U+00FF no single byte exists, so the message is refused rather than altered.
  if (!utf8_to_latin1(bytes->text, line.bytes)) {
    why = "champ \"line\" avec un caractere au-dela de U+00FF";
    return std::nullopt;
  }
  if (line.bytes.find('\r') != std::string::npos) {
    why = "champ \"line\" avec un CR";
    return std::nullopt;
  }
  return line;
}

}  // namespace vorn::network
