#pragma once
// A line heard by one station of a flight, as it travels between stations:
// the bytes as received, who heard it, when (UTC), and its place in that
// station's stream. Plain C++, no Qt.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::network {

struct NetLine {
  std::string station;      // the name of the station that heard it
  std::string session;      // that station's session id (a new one at every start)
  std::uint64_t sequence = 0;  // per station and session, from 1, no gaps
  std::int64_t utc_ms = 0;     // receive time at that station, milliseconds since 1970 UTC
  std::string journal_time;    // "hh:mm:ss", the line's time stamp in that station's journal
  std::string bytes;           // the line as received, without its CR (any byte but CR)
};

// The payload of a message on vorn/<flight>/<station>/lines: one JSON object
// whose "line" holds each byte as the character of that code (Latin-1), so
// every byte survives UTF-8 JSON.
std::string encode_net_line(const NetLine& line);
// Nothing, with `why`, for a payload that is not such an object, too long
// (over `max_bytes`), or with a field missing or out of range.
std::optional<NetLine> decode_net_line(std::string_view payload, std::size_t max_bytes, std::string& why);

}  // namespace vorn::network
