#pragma once
// What the KISS tests build their streams with: bytes from hex, a frame
// wrapped as a TNC sends it, the counters as one comparable text, and a
// deframer run over a stream cut at given places.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "kiss/kiss.h"

namespace vorn::kiss::testing {

inline std::string hex(std::string_view h) {
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += char(nibble(h[i]) << 4 | nibble(h[i + 1]));
  return out;
}

// FEND, the type byte and the frame escaped, FEND.
inline std::string wrap(std::string_view ax25, unsigned char type = 0x00) {
  std::string out(1, char(FEND));
  append_escaped(out, std::string(1, char(type)));
  append_escaped(out, ax25);
  out += char(FEND);
  return out;
}

inline std::string counts(const KissCounters& c) {
  return "frames=" + std::to_string(c.frames) + " noise=" + std::to_string(c.noise_bytes) +
         " empty=" + std::to_string(c.empty_frames) + " escape=" + std::to_string(c.escape_errors) +
         " oversize=" + std::to_string(c.oversize) + " not_data=" + std::to_string(c.not_data) +
         " other_port=" + std::to_string(c.other_port) + " address=" + std::to_string(c.address_errors) +
         " not_ui=" + std::to_string(c.not_ui);
}

struct Result {
  std::vector<std::string> lines;
  std::string counters;
  bool operator==(const Result&) const = default;
};
inline void PrintTo(const Result& r, std::ostream* os) {
  *os << r.lines.size() << " lines, " << r.counters;
  for (const auto& l : r.lines) *os << "\n  " << ::testing::PrintToString(l);
}

// Feeds `stream` in pieces ending at each of `cuts` (ascending), then the rest.
inline Result run(std::string_view stream, const std::vector<std::size_t>& cuts = {},
                  std::vector<int> ports = {0}) {
  KissDeframer d(std::move(ports));
  Result r;
  auto keep = [&](std::string_view line) { r.lines.emplace_back(line); };
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    d.feed(stream.data() + at, cut - at, keep);
    at = cut;
  }
  d.feed(stream.data() + at, stream.size() - at, keep);
  r.counters = counts(d.counters());
  return r;
}

}  // namespace vorn::kiss::testing
