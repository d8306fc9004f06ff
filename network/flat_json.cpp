/*
 * Turns the text of one JSON object into a list of key and value pairs in a single forward pass. A
 * cursor moves over the bytes, and a step that meets something unexpected stores a French reason
 * and returns false, which the steps above it pass straight up. A failed parse leaves the members
 * read so far in the result, so its content counts only when true comes back. The UTF-8 decoder
 * serves both the string reader and the Latin-1 conversion, so the two refuse the same malformed
 * sequences.
 */
#include "network/flat_json.h"

#include <unordered_set>

namespace vorn::network {
namespace {

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xc0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += char(0xe0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3f));
    out += char(0x80 | (cp & 0x3f));
  } else {
    out += char(0xf0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3f));
    out += char(0x80 | ((cp >> 6) & 0x3f));
    out += char(0x80 | (cp & 0x3f));
  }
}

// One UTF-8 character at `s[i]`: its code point and length, or false for an
// invalid, overlong or surrogate sequence.
bool next_utf8(std::string_view s, std::size_t i, std::uint32_t& cp, std::size_t& len) {
  // The index must lie inside the text; both callers test it in their loop condition.
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    len = 1;
    return true;
  }
  // The smallest code point that needs this many bytes. C0 80 decodes to 0, below 0x80, so the
  // final test refuses it as overlong.
  std::uint32_t min = 0;
  if ((b0 & 0xe0) == 0xc0) {
    cp = b0 & 0x1f, len = 2, min = 0x80;
  } else if ((b0 & 0xf0) == 0xe0) {
    cp = b0 & 0x0f, len = 3, min = 0x800;
  } else if ((b0 & 0xf8) == 0xf0) {
    cp = b0 & 0x07, len = 4, min = 0x10000;
  } else {
    return false;
  }
  if (i + len > s.size()) return false;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xc0) != 0x80) return false;
    cp = (cp << 6) | (b & 0x3f);
  }
  return cp >= min && cp <= 0x10ffff && !(cp >= 0xd800 && cp <= 0xdfff);
}

class Reader {
 public:
  Reader(std::string_view s, std::string& why) : s_(s), why_(why) {}

  bool object(FlatObject& out) {
    blanks();
    if (!take('{')) return fail("pas un objet JSON");
    blanks();
    if (take('}')) return end();
    for (;;) {
      // After a comma the loop demands another key, so {"a":1,} is refused, while {} was accepted
      // before the loop.
      blanks();
      std::string key;
      if (!string(key)) return false;
      blanks();
      if (!take(':')) return fail("':' attendu");
      blanks();
      FlatValue v;
      if (!value(v)) return false;
      out.members.emplace_back(std::move(key), std::move(v));
      blanks();
      if (take(',')) continue;
      if (take('}')) return no_key_twice(out) && end();
      return fail("',' ou '}' attendu");
    }
  }

 private:
  // In time linear in the object's size: a peer's message of thousands of
  // keys costs no more than its bytes.
  bool no_key_twice(const FlatObject& out) {
    const auto& m = out.members;
    // Up to 16 keys, comparing pairs costs at most 120 comparisons and allocates nothing; the hash
    // set is kept for larger objects.
    if (m.size() <= 16) {
      for (std::size_t i = 1; i < m.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
          if (m[i].first == m[j].first) return fail("cle \"" + m[i].first + "\" en double");
      return true;
    }
    // The set holds views into the keys of `out`, which must not change while it is in use.
    std::unordered_set<std::string_view> seen;
    seen.reserve(m.size());
    for (const auto& [key, value] : m)
      if (!seen.insert(key).second) return fail("cle \"" + key + "\" en double");
    return true;
  }
  bool end() {
    blanks();
    return i_ == s_.size() || fail("texte apres l'objet");
  }
  bool fail(std::string why) {
    why_ = std::move(why);
    return false;
  }
  void blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool take(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  // Consumes nothing on a mismatch, so alternatives can be tried in turn. It does not look at what
  // follows: in "truex" the word is taken and object() then fails on the x.
  bool word(std::string_view w) {
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  bool hex4(std::uint32_t& v) {
    if (i_ + 4 > s_.size()) return false;
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= std::uint32_t(c - '0');
      else if (c >= 'a' && c <= 'f') v |= std::uint32_t(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= std::uint32_t(c - 'A' + 10);
      else return false;
    }
    return true;
  }
  bool string(std::string& out) {
    if (!take('"')) return fail("texte attendu");
    while (i_ < s_.size()) {
      const auto b = static_cast<unsigned char>(s_[i_]);
      if (b == '"') {
        ++i_;
        return true;
      }
      if (b < 0x20) return fail("caractere de controle dans un texte");
      if (b == '\\') {
        ++i_;
        // A backslash as the last byte leaves the loop and is reported as an unterminated text.
        if (i_ >= s_.size()) break;
        const char e = s_[i_++];
        switch (e) {
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          case '/': out += '/'; break;
          case 'b': out += '\b'; break;
          case 'f': out += '\f'; break;
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          case 'u': {
            std::uint32_t cp = 0;
            if (!hex4(cp)) return fail("\\u invalide");
            // A low half is valid only right after a high one, where the branch below consumes it.
            if (cp >= 0xdc00 && cp <= 0xdfff) return fail("\\u invalide");
            if (cp >= 0xd800 && cp <= 0xdbff) {
              std::uint32_t low = 0;
              if (!word("\\u") || !hex4(low) || low < 0xdc00 || low > 0xdfff) return fail("\\u invalide");
              // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
              cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
            }
            append_utf8(out, cp);
            break;
          }
          default: return fail("echappement invalide");
        }
        continue;
      }
      std::uint32_t cp = 0;
      std::size_t len = 0;
      if (!next_utf8(s_, i_, cp, len)) return fail("UTF-8 invalide");
      out.append(s_.substr(i_, len));
      i_ += len;
    }
    return fail("texte non termine");
  }
  bool number(FlatValue& v) {
    const std::size_t start = i_;
    take('-');
    const std::size_t digits = i_;
    // A leading zero ends the integer part. In 01 the number is 0, and object() then refuses the 1
    // where it wants a comma or a brace.
    if (take('0')) {
    } else {
      if (i_ >= s_.size() || s_[i_] < '1' || s_[i_] > '9') return fail("nombre invalide");
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    }
    bool integer = true;
    if (take('.')) {
      integer = false;
      const std::size_t f = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      if (i_ == f) return fail("nombre invalide");
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      integer = false;
      ++i_;
      if (!take('+')) take('-');
      const std::size_t e = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      if (i_ == e) return fail("nombre invalide");
    }
    // Set before the integer attempt, so that each early return below leaves a valid Number with
    // its text as written.
    v.kind = FlatValue::Kind::Number;
    v.text.assign(s_.substr(start, i_ - start));
    if (!integer || i_ - digits > 19) return true;  // beyond 19 digits it may not fit: not an integer here
    // Accumulated as a negative number so that INT64_MIN fits too.
    std::int64_t n = 0;
    for (std::size_t k = digits; k < i_; ++k) {
      const int d = s_[k] - '0';
      // The division truncates toward zero, which gives the lowest n that can still take the digit
      // d. With n = -922337203685477580, d = 8 passes and yields exactly INT64_MIN; d = 9 gives a
      // limit ending in 579, so the value stays a Number.
      if (n < (INT64_MIN + d) / 10) return true;
      n = n * 10 - d;
    }
    if (s_[start] != '-') {
      // 9223372036854775808 without a sign has no positive int64 form, and negating INT64_MIN
      // would overflow.
      if (n == INT64_MIN) return true;
      n = -n;
    }
    v.kind = FlatValue::Kind::Integer;
    v.integer = n;
    return true;
  }
  bool value(FlatValue& v) {
    if (i_ >= s_.size()) return fail("valeur attendue");
    const char c = s_[i_];
    if (c == '"') {
      v.kind = FlatValue::Kind::String;
      return string(v.text);
    }
    if (c == '-' || (c >= '0' && c <= '9')) return number(v);
    // The three words share one kind and leave the text empty, so a caller cannot tell them apart.
    if (word("true") || word("false") || word("null")) {
      v.kind = FlatValue::Kind::Other;
      return true;
    }
    if (c == '{' || c == '[') return fail("objet ou tableau imbrique");
    return fail("valeur invalide");
  }

  std::string_view s_;
  std::string& why_;
  std::size_t i_ = 0;
};

}  // namespace

// A linear search; the pointer refers into `members` and is valid only until that vector changes.
// Null means the key is absent.
const FlatValue* FlatObject::find(std::string_view key) const {
  for (const auto& [k, v] : members)
    if (k == key) return &v;
  return nullptr;
}

bool parse_flat_object(std::string_view json, FlatObject& out, std::string& why) {
  out.members.clear();
  return Reader(json, why).object(out);
}

// On false, `out` keeps the characters converted before the failure. The bytes C3 A9 become the
// single byte E9, so the result is never longer than the input.
bool utf8_to_latin1(std::string_view utf8, std::string& out) {
  out.clear();
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    std::uint32_t cp = 0;
    std::size_t len = 0;
    if (!next_utf8(utf8, i, cp, len) || cp > 0xff) return false;
    out += char(cp);
    i += len;
  }
  return true;
}

}  // namespace vorn::network
