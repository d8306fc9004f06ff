// The reader of the messages stations exchange, on any bytes:
//  - an object it reads holds no key twice and only valid UTF-8 texts, and
//    reads back the same once written again with each character spelt
//    another way (raw, \uXXXX with surrogate pairs, the short escapes) and
//    other blanks; with one of its keys given again, spelt otherwise, it is
//    refused; any strict prefix of it is refused;
//  - a line message it accepts, encoded again, reads as the same line, and
//    that encoding is stable; a message over the size bound is refused;
//  - a line made of the input (any byte but CR in its text) encodes to a
//    message that reads back as that line.
// Input: byte 0 chooses the spellings, the rest is the message.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>

#include "fuzz/targets/fuzz_check.h"
#include "network/flat_json.h"
#include "network/net_line.h"

using namespace vorn::network;

namespace {

using vorn::fuzz::Cutter;

// One UTF-8 character of a text the reader gave (checked valid here too).
std::size_t utf8_at(std::string_view s, std::size_t i, std::uint32_t& cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = b < 0x80 ? 1 : (b & 0xe0) == 0xc0 ? 2 : (b & 0xf0) == 0xe0 ? 3 : (b & 0xf8) == 0xf0 ? 4 : 0;
  VORN_FUZZ_CHECK(len != 0 && i + len <= s.size());
  cp = len == 1 ? b : b & (0x7f >> len);
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    VORN_FUZZ_CHECK((c & 0xc0) == 0x80);
    cp = (cp << 6) | (c & 0x3f);
  }
  static constexpr std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  VORN_FUZZ_CHECK(cp >= kMin[len] && cp <= 0x10ffff && !(cp >= 0xd800 && cp <= 0xdfff));
  return len;
}

void append_u(std::string& out, std::uint32_t v, bool upper) {
  char buf[8];
  std::snprintf(buf, sizeof buf, upper ? "\\u%04X" : "\\u%04x", unsigned(v));
  out += buf;
}

// `text` (UTF-8) as a JSON string, each character spelt as `pick` says.
void write_string(std::string& out, std::string_view text, Cutter& pick) {
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp = 0;
    const std::size_t len = utf8_at(text, i, cp);
    const std::size_t how = pick.next() % 3;
    const char* shortform = nullptr;
    switch (cp) {
      case '"': shortform = "\\\""; break;
      case '\\': shortform = "\\\\"; break;
      case '/': shortform = "\\/"; break;
      case '\b': shortform = "\\b"; break;
      case '\f': shortform = "\\f"; break;
      case '\n': shortform = "\\n"; break;
      case '\r': shortform = "\\r"; break;
      case '\t': shortform = "\\t"; break;
      default: break;
    }
    const bool must_escape = cp < 0x20 || cp == '"' || cp == '\\';
    if (how == 0 && !must_escape) {
      out.append(text.substr(i, len));
    } else if (how == 1 && shortform) {
      out += shortform;
    } else if (cp >= 0x10000) {
      const std::uint32_t v = cp - 0x10000;
      append_u(out, 0xd800 + (v >> 10), pick.next() & 1);
      append_u(out, 0xdc00 + (v & 0x3ff), pick.next() & 1);
    } else {
      append_u(out, cp, pick.next() & 1);
    }
    i += len;
  }
  out += '"';
}

void blanks(std::string& out, Cutter& pick) {
  static constexpr char kBlank[4] = {' ', '\t', '\n', '\r'};
  for (std::size_t n = pick.next() % 3; n > 0; --n) out += kBlank[pick.next() % 4];
}

void write_value(std::string& out, const FlatValue& v, Cutter& pick) {
  switch (v.kind) {
    case FlatValue::Kind::String: write_string(out, v.text, pick); break;
    case FlatValue::Kind::Integer: out += std::to_string(v.integer); break;
    case FlatValue::Kind::Number: out += (pick.next() & 1) ? "-0.5e-3" : "1E400"; break;
    case FlatValue::Kind::Other: out += "null"; break;
  }
}

std::string write_object(const FlatObject& o, Cutter& pick, std::size_t again) {
  std::string out;
  blanks(out, pick);
  out += '{';
  bool first = true;
  const auto member = [&](const std::string& key, const FlatValue& v) {
    if (!first) out += ',';
    first = false;
    blanks(out, pick);
    write_string(out, key, pick);
    blanks(out, pick);
    out += ':';
    blanks(out, pick);
    write_value(out, v, pick);
    blanks(out, pick);
  };
  for (std::size_t i = 0; i < o.members.size(); ++i) {
    member(o.members[i].first, o.members[i].second);
    if (i == again) member(o.members[0].first, o.members[0].second);
  }
  out += '}';
  blanks(out, pick);
  return out;
}

bool same_value(const FlatValue& a, const FlatValue& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == FlatValue::Kind::String) return a.text == b.text;
  if (a.kind == FlatValue::Kind::Integer) return a.integer == b.integer;
  return true;
}

bool same_line(const NetLine& a, const NetLine& b) {
  return a.station == b.station && a.session == b.session && a.sequence == b.sequence && a.utc_ms == b.utc_ms &&
         a.journal_time == b.journal_time && a.bytes == b.bytes;
}

void flat_object(std::string_view json, unsigned char how) {
  FlatObject o;
  std::string why;
  if (!parse_flat_object(json, o, why)) {
    VORN_FUZZ_CHECK(!why.empty());
    return;
  }
  std::unordered_set<std::string> keys;
  for (const auto& [key, value] : o.members) {
    VORN_FUZZ_CHECK(keys.insert(key).second);
    VORN_FUZZ_CHECK(o.find(key) == &value);
  }

  Cutter pick{0x9E3779B9u ^ how, 0xffff};
  const std::string again = write_object(o, pick, std::size_t(-1));
  FlatObject back;
  VORN_FUZZ_CHECK(parse_flat_object(again, back, why));
  VORN_FUZZ_CHECK(back.members.size() == o.members.size());
  for (std::size_t i = 0; i < o.members.size(); ++i) {
    VORN_FUZZ_CHECK(back.members[i].first == o.members[i].first);
    VORN_FUZZ_CHECK(same_value(back.members[i].second, o.members[i].second));
  }
  if (!o.members.empty()) {
    const std::string twice = write_object(o, pick, o.members.size() - 1 - how % o.members.size());
    VORN_FUZZ_CHECK(!parse_flat_object(twice, back, why));
  }

  // The object ends at its '}': no shorter text reads.
  std::string_view core = json;
  while (!core.empty() && (core.back() == ' ' || core.back() == '\t' || core.back() == '\n' || core.back() == '\r'))
    core.remove_suffix(1);
  VORN_FUZZ_CHECK(!core.empty() && core.back() == '}');
  VORN_FUZZ_CHECK(!parse_flat_object(core.substr(0, core.size() - 1), back, why));
  VORN_FUZZ_CHECK(!parse_flat_object(core.substr(0, how % core.size()), back, why));
}

void net_line(std::string_view payload) {
  std::string why;
  if (!payload.empty()) {
    VORN_FUZZ_CHECK(!decode_net_line(payload, payload.size() - 1, why));
    VORN_FUZZ_CHECK(why.find("octets") != std::string::npos);
  }
  const std::optional<NetLine> line = decode_net_line(payload, payload.size(), why);
  if (!line) return;
  VORN_FUZZ_CHECK(line->bytes.find('\r') == std::string::npos);
  const std::string again = encode_net_line(*line);
  const std::optional<NetLine> back = decode_net_line(again, again.size(), why);
  VORN_FUZZ_CHECK(back && same_line(*back, *line));
  VORN_FUZZ_CHECK(encode_net_line(*back) == again);
}

// A line of the input's bytes, its other fields made of them too.
void made_line(std::string_view data, unsigned char how) {
  static constexpr char kName[] = "ABCXYZabcxyz0189_-.";
  NetLine line;
  const std::size_t name = 1 + how % 20;
  for (std::size_t i = 0; i < name && i < data.size(); ++i) line.station += kName[(unsigned char)data[i] % 19];
  if (line.station.empty() || line.station.front() == '.') line.station.insert(0, "S");
  for (std::size_t i = 0; i < 1 + how % 64 && i < data.size(); ++i)
    line.session += char(0x21 + (unsigned char)data[i] % 94);
  for (char& c : line.session)
    if (c == '/' || c == '\\' || c == '"') c = 'q';
  if (line.session.empty()) line.session = "s";
  Cutter n{0x85EBCA6Bu ^ how ^ std::uint32_t(data.size()), 0xffffffffu};
  line.sequence = 1 + ((std::uint64_t(n.next()) << 31) ^ n.next()) % (std::uint64_t(INT64_MAX) - 1);
  line.utc_ms = std::int64_t(((std::uint64_t(n.next()) << 32) ^ n.next()) % 253402300800000ull);
  char t[16];
  std::snprintf(t, sizeof t, "%02u:%02u:%02u", unsigned(n.next() % 24), unsigned(n.next() % 60),
                unsigned(n.next() % 60));
  line.journal_time = t;
  for (const char c : data)
    if (c != '\r') line.bytes += c;
  const std::string message = encode_net_line(line);
  std::string why;
  const std::optional<NetLine> back = decode_net_line(message, message.size(), why);
  if (!back) std::fprintf(stderr, "refused: %s\n", why.c_str());
  VORN_FUZZ_CHECK(back && same_line(*back, line));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned char how = data[0];
  const std::string_view json(reinterpret_cast<const char*>(data) + 1, size - 1);
  flat_object(json, how);
  net_line(json);
  made_line(json, how);
  return 0;
}
