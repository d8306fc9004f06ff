/*
 * Writes the queue's records as text lines and reads them back, with a checksum over everything
 * after the check field. Reading verifies the checksum where the record has one, then hands the
 * body to one parser shared by both record forms. Whatever doesn't fit comes back as Bad, the
 * default type, so a caller has a single failure case to handle.
 */
#include "network/queue_record.h"

#include <array>
#include <charconv>
#include <optional>

namespace vorn::network {
namespace {

// The remainder of each byte value for the bit-reversed CRC-32 polynomial, built at compile time
// so that crc32_of takes one lookup per byte.
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}();

// The whole text must be digits: a sign, a blank, trailing text or a value past 64 bits gives
// nothing.
std::optional<std::uint64_t> number_of(std::string_view s) {
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Uppercase digits are refused, as append_check writes lowercase.
std::optional<std::uint32_t> check_of(std::string_view s) {
  if (s.size() != 8) return std::nullopt;
  std::uint32_t v = 0;
  for (const char c : s) {
    v <<= 4;
    if (c >= '0' && c <= '9') v |= std::uint32_t(c - '0');
    else if (c >= 'a' && c <= 'f') v |= std::uint32_t(c - 'a' + 10);
    else return std::nullopt;
  }
  return v;
}

void append_check(std::string& out, std::uint32_t v) {
  static const char hex[] = "0123456789abcdef";
  for (int i = 7; i >= 0; --i) out.push_back(hex[(v >> (4 * i)) & 15]);
}

std::size_t digits_of(std::uint64_t v) {
  std::size_t n = 1;
  while (v >= 10) v /= 10, ++n;
  return n;
}

// "<id> <kind> <payload>" or "<id>" (an acknowledgement).
QueueRecord body_of(std::string_view body, bool ack) {
  QueueRecord r;
  if (ack) {
    const auto id = number_of(body);
    if (!id) return r;
    r.type = QueueRecord::Type::Acknowledgement;
    r.id = *id;
    return r;
  }
  const std::size_t blank = body.find(' ');
  // After the id come a blank, one kind letter and a blank: "12 L " is the shortest form for id
  // 12, with an empty payload. Later blanks belong to the payload.
  if (blank == std::string_view::npos || body.size() < blank + 3 || body[blank + 2] != ' ') return r;
  const auto id = number_of(body.substr(0, blank));
  const char kind = body[blank + 1];
  if (!id || (kind != 'L' && kind != 'R' && kind != 'P' && kind != 'T')) return r;
  r.type = QueueRecord::Type::Message;
  r.id = *id;
  r.kind = kind;
  r.payload = body.substr(blank + 3);
  return r;
}

}  // namespace

// The inversion on entry undoes the one on return, so passing an earlier result as `crc` continues
// the sum over further bytes.
std::uint32_t crc32_of(std::string_view bytes, std::uint32_t crc) {
  crc = ~crc;
  for (const char ch : bytes) crc = kCrcTable[(crc ^ static_cast<unsigned char>(ch)) & 0xff] ^ (crc >> 8);
  return ~crc;
}

QueueRecord parse_queue_record(std::string_view line) {
  if (line.size() < 3 || line[1] != ' ') return {};
  const char type = line[0];
  if (type == 'E' || type == 'A') return body_of(line.substr(2), type == 'A');
  if (type != 'e' && type != 'a') return {};
  // The check fills positions 2 to 9, so the body starts at 11 and needs at least one byte.
  if (line.size() < 12 || line[10] != ' ') return {};
  const auto check = check_of(line.substr(2, 8));
  const std::string_view body = line.substr(11);
  if (!check || *check != crc32_of(body)) return {};
  return body_of(body, type == 'a');
}

void append_message_record(std::string& out, std::uint64_t id, char kind, std::string_view payload) {
  const std::size_t start = out.size();
  out += "e 00000000 ";
  const std::size_t body = out.size();
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, id);
  out.append(digits, end);
  out.push_back(' ');
  out.push_back(kind);
  out.push_back(' ');
  out.append(payload);
  const std::uint32_t check = crc32_of(std::string_view(out).substr(body));
  std::string hex;
  append_check(hex, check);
  // The zeros held the place of the check, which can be computed once the body stands in `out`.
  out.replace(start + 2, 8, hex);
  out.push_back('\n');
}

void append_ack_record(std::string& out, std::uint64_t id) {
  const std::string body = std::to_string(id);
  out += "a ";
  append_check(out, crc32_of(body));
  out.push_back(' ');
  out += body;
  out.push_back('\n');
}

// Must follow append_message_record's layout: id 12 with 5 payload bytes gives 11 + 2 + 3 + 5 + 1
// = 22. QueueFileScan adds and subtracts these sizes.
std::size_t message_record_size(std::uint64_t id, std::size_t payload_size) {
  return 11 + digits_of(id) + 3 + payload_size + 1;
}

}  // namespace vorn::network
