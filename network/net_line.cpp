// The message of a shared line: a flat JSON object of texts and whole
// numbers. Every text is written one byte a character (the Latin-1
// character of its code), so the bytes of a line, whatever they are, come
// back as they were.
#include "network/net_line.h"

#include <charconv>
#include <limits>

namespace vorn::network {
namespace {

void append_text(std::string& out, std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  out.push_back('"');
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\u00";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else if (c < 0x80) {
      out.push_back(ch);
    } else {  // the byte's code as a UTF-8 character
      out.push_back(static_cast<char>(0xc0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
  }
  out.push_back('"');
}

void append_number(std::string& out, std::int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// A reader of the one flat object the encoder writes (blanks allowed
// between tokens, any order of the fields, unknown fields of those two kinds
// skipped).
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  bool fail(std::string& why, const char* what) {
    why = what;
    return false;
  }
  void blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool eat(char c) {
    blanks();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool at_end() {
    blanks();
    return i_ == s_.size();
  }
  bool peek_string() {
    blanks();
    return i_ < s_.size() && s_[i_] == '"';
  }
  // A text whose characters must all be codes 0 to 255: each becomes a byte.
  bool text(std::string& out) {
    if (!eat('"')) return false;
    out.clear();
    while (i_ < s_.size()) {
      const auto c = static_cast<unsigned char>(s_[i_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c == '\\') {
        if (i_ >= s_.size()) return false;
        const char e = s_[i_++];
        switch (e) {
          case '"': case '\\': case '/': out.push_back(e); break;
          case 'b': out.push_back('\b'); break;
          case 'f': out.push_back('\f'); break;
          case 'n': out.push_back('\n'); break;
          case 'r': out.push_back('\r'); break;
          case 't': out.push_back('\t'); break;
          case 'u': {
            if (s_.size() - i_ < 4) return false;
            unsigned v = 0;
            for (int k = 0; k < 4; ++k) {
              const char h = s_[i_++];
              v <<= 4;
              if (h >= '0' && h <= '9') v |= unsigned(h - '0');
              else if (h >= 'a' && h <= 'f') v |= unsigned(h - 'a' + 10);
              else if (h >= 'A' && h <= 'F') v |= unsigned(h - 'A' + 10);
              else return false;
            }
            if (v > 0xff) return false;
            out.push_back(static_cast<char>(v));
            break;
          }
          default: return false;
        }
      } else if (c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else if ((c == 0xc2 || c == 0xc3) && i_ < s_.size() &&
                 (static_cast<unsigned char>(s_[i_]) & 0xc0) == 0x80) {
        out.push_back(static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(s_[i_++]) & 0x3f)));
      } else {
        return false;  // not UTF-8, or a character past code 255
      }
    }
    return false;
  }
  bool number(std::int64_t& v) {
    blanks();
    const char* b = s_.data() + i_;
    const char* e = s_.data() + s_.size();
    const auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr == b) return false;
    if (r.ptr < e && (*r.ptr == '.' || *r.ptr == 'e' || *r.ptr == 'E')) return false;
    i_ += static_cast<std::size_t>(r.ptr - b);
    return true;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

bool journal_time_shape(std::string_view t) {
  if (t.size() != 8 || t[2] != ':' || t[5] != ':') return false;
  for (std::size_t k : {0u, 1u, 3u, 4u, 6u, 7u})
    if (t[k] < '0' || t[k] > '9') return false;
  return true;
}

}  // namespace

std::string encode_net_line(const NetLine& line) {
  std::string out;
  out.reserve(96 + line.station.size() + line.session.size() + line.bytes.size() * 2);
  out += "{\"station\":";
  append_text(out, line.station);
  out += ",\"session\":";
  append_text(out, line.session);
  out += ",\"sequence\":";
  append_number(out, static_cast<std::int64_t>(line.sequence));
  out += ",\"utc_ms\":";
  append_number(out, line.utc_ms);
  out += ",\"journal_time\":";
  append_text(out, line.journal_time);
  out += ",\"line\":";
  append_text(out, line.bytes);
  out.push_back('}');
  return out;
}

std::optional<NetLine> decode_net_line(std::string_view payload, std::size_t max_bytes, std::string& why) {
  if (payload.size() > max_bytes) {
    why = "message trop long";
    return std::nullopt;
  }
  Reader r(payload);
  NetLine out;
  bool station = false, session = false, sequence = false, utc = false, time = false, bytes = false;
  if (!r.eat('{')) return r.fail(why, "pas un objet JSON"), std::nullopt;
  std::string key, text;
  bool first = true;
  while (!r.eat('}')) {
    if (!first && !r.eat(',')) return r.fail(why, "objet JSON mal formé"), std::nullopt;
    first = false;
    if (!r.text(key) || !r.eat(':')) return r.fail(why, "objet JSON mal formé"), std::nullopt;
    if (r.peek_string()) {
      if (!r.text(text)) return r.fail(why, "texte mal formé"), std::nullopt;
      if (key == "station") out.station = text, station = true;
      else if (key == "session") out.session = text, session = true;
      else if (key == "journal_time") out.journal_time = text, time = true;
      else if (key == "line") out.bytes = text, bytes = true;
    } else {
      std::int64_t v = 0;
      if (!r.number(v)) return r.fail(why, "valeur mal formée"), std::nullopt;
      if (key == "sequence") {
        if (v < 1) return r.fail(why, "sequence hors limites"), std::nullopt;
        out.sequence = static_cast<std::uint64_t>(v);
        sequence = true;
      } else if (key == "utc_ms") {
        if (v < 0) return r.fail(why, "utc_ms hors limites"), std::nullopt;
        out.utc_ms = v;
        utc = true;
      }
    }
  }
  if (!r.at_end()) return r.fail(why, "texte après l'objet JSON"), std::nullopt;
  if (!station || out.station.empty()) return r.fail(why, "station manquante"), std::nullopt;
  if (!session || out.session.empty()) return r.fail(why, "session manquante"), std::nullopt;
  if (!sequence) return r.fail(why, "sequence manquante"), std::nullopt;
  if (!utc) return r.fail(why, "utc_ms manquant"), std::nullopt;
  if (!time || !journal_time_shape(out.journal_time)) return r.fail(why, "journal_time manquant ou mal formé"), std::nullopt;
  if (!bytes) return r.fail(why, "line manquante"), std::nullopt;
  if (out.bytes.find('\r') != std::string::npos) return r.fail(why, "line contient un CR"), std::nullopt;
  return out;
}

}  // namespace vorn::network
