#include "station/nmea_checksum.h"

#include <functional>

namespace vorn::station {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Offset of the UTC time field from the '$' ("$GPGGA,hhmmss").
constexpr std::size_t kTimeOffset = 7;

}  // namespace

ChecksumCheck nmea_checksum(std::string_view line, std::size_t dollar) {
  if (dollar >= line.size() || line[dollar] != '$') return ChecksumCheck::Missing;
  unsigned x = 0;
  std::size_t i = dollar + 1;
  for (; i < line.size() && line[i] != '*'; ++i) x ^= static_cast<unsigned char>(line[i]);
  if (i + 3 > line.size()) return ChecksumCheck::Missing;  // no '*', or fewer than two characters after it
  const int hi = hex_value(line[i + 1]), lo = hex_value(line[i + 2]);
  if (hi < 0 || lo < 0) return ChecksumCheck::Missing;
  return static_cast<unsigned>(hi * 16 + lo) == x ? ChecksumCheck::Right : ChecksumCheck::Wrong;
}

ChecksumCheck gga_checksum(const GgaRecord& r) {
  if (r.end == GgaEnd::Rejected || r.fields.hh.data() == nullptr) return ChecksumCheck::Missing;
  // The fields are views into the line: the '$' lies a fixed distance before the time.
  const std::less_equal<const char*> le;
  const char* begin = r.line.line.data();
  const char* end = begin + r.line.line.size();
  if (!le(begin + kTimeOffset, r.fields.hh.data()) || !le(r.fields.hh.data(), end)) return ChecksumCheck::Missing;
  return nmea_checksum(r.line.line, static_cast<std::size_t>(r.fields.hh.data() - begin) - kTimeOffset);
}

}  // namespace vorn::station
