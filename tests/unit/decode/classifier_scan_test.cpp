// The classifier reads lines in blocks: against a byte-by-byte reading of
// its rules, over lines that put the markers on every side of a block
// boundary, at the ends of the line, and next to each other.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "station/frame_classifier.h"
#include "station/station_state.h"

namespace {

struct Marks {
  int tlm = 0, gga = 0, aprs = 0;
  std::int32_t debut_tlm = -1, debut_gga = -1, debut_aprs = -1;
  bool operator==(const Marks&) const = default;
};

// The rules one byte after the other: the last "{{" (pairs overlap), the last
// '!', the last "$GPGGA" whole within the line.
Marks by_bytes(const std::string& t) {
  Marks m;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t.compare(i, 2, "{{") == 0) m.tlm = 1, m.debut_tlm = static_cast<std::int32_t>(i + 1);
    if (t[i] == '!') m.aprs = 1, m.debut_aprs = static_cast<std::int32_t>(i + 1);
    if (t.compare(i, 6, "$GPGGA") == 0) m.gga = 1, m.debut_gga = static_cast<std::int32_t>(i);
  }
  return m;
}

Marks classified(const std::string& t) {
  vorn::StationState s;
  s.trame = t;
  s.debut_TLM = s.debut_GPGGA = s.debut_APRS = -1;
  vorn::classify_frame(s);
  return {s.flag_TLM, s.flag_GPGGA, s.flag_APRS, s.debut_TLM, s.debut_GPGGA, s.debut_APRS};
}

std::string describe(const Marks& m) {
  return "TLM " + std::to_string(m.tlm) + "@" + std::to_string(m.debut_tlm) + ", GGA " + std::to_string(m.gga) +
         "@" + std::to_string(m.debut_gga) + ", APRS " + std::to_string(m.aprs) + "@" + std::to_string(m.debut_aprs);
}

TEST(ClassifierScan, SameAsByteByByteWhereverTheMarkersFall) {
  // '"' and '#' lie between '!' and '$' in the code table: no markers.
  const std::vector<std::string> pieces = {"{{",      "{",   "!",      "$GPGGA", "$GPGG", "$",
                                           "$$GPGGA", "{{{", "$gpgga", "\"",     "#",     "\"!#$GPGGA"};
  std::vector<std::string> lines;
  // One piece at every position of lines of every length up to past four
  // steps of 32 bytes (two blocks a step, then one block, then a last block
  // that overlaps the one before).
  for (std::size_t length = 0; length <= 150; ++length)
    for (const std::string& piece : pieces)
      for (std::size_t at = 0; at <= length; ++at) {
        std::string line(length, 'x');
        line.replace(at, std::min(piece.size(), length - at), piece.substr(0, length - at));
        lines.push_back(line);
      }
  // Two pieces apart, so that the last one wins across blocks.
  for (const std::string& a : pieces)
    for (const std::string& b : pieces)
      for (std::size_t gap : {0, 1, 9, 14, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 127})
        lines.push_back("ab" + a + std::string(gap, '\xff') + b);
  // Bytes that are no markers but sit next to them in the code table.
  lines.push_back(std::string("\0{z|}\"#%$GPGGA \x7b\x7b", 18));
  for (const std::string& line : lines) {
    const Marks want = by_bytes(line);
    const Marks got = classified(line);
    ASSERT_TRUE(got == want) << '"' << line << "\": " << describe(got) << " for " << describe(want);
  }
}

}  // namespace
