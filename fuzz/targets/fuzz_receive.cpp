// The receive path without its window: the byte stream arrives in blocks
// (the first two bytes of the input choose how it is cut), a working line
// collects the bytes, a carriage return completes it, and each completed line
// goes through the station core, with one state kept from line to line. The
// lines must not depend on the cutting.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/targets/station_checks.h"

using namespace vorn;

namespace {

constexpr char kBackspace = 8;
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;

// The receive rules on one block: a backspace removes the last character of
// the working line, a line feed is ignored, a carriage return completes the
// line, any other byte is appended.
template <typename OnLine>
void receive(std::string& working, std::string_view block, OnLine&& on_line) {
  for (char c : block) {
    if (c == kBackspace) {
      if (!working.empty()) working.pop_back();
    } else if (c == kLineFeed) {
    } else if (c == kCarriageReturn) {
      on_line(working);
      working.clear();
    } else {
      working.push_back(c);
    }
  }
}

using vorn::fuzz::Cutter;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // At most 2048 bytes an event, the serial component's buffer.
  constexpr std::size_t kMaxBlock[8] = {1, 2, 3, 7, 16, 64, 256, 2048};
  Cutter cut{0x9E3779B9u ^ (static_cast<std::uint32_t>(data[1]) << 8 | data[0]), kMaxBlock[data[0] & 7]};
  const std::string_view stream(reinterpret_cast<const char*>(data) + 2, size - 2);

  station::StationCore core;
  fuzz::StreamChecks checks(core);
  core.subscribe(checks);
  std::string working;
  std::vector<std::string> lines;
  std::size_t blocks = 0;
  for (std::size_t at = 0; at < stream.size(); ++blocks) {
    const std::size_t n = std::min(cut.next(), stream.size() - at);
    receive(working, stream.substr(at, n), [&](std::string& line) {
      for (char c : line) VORN_FUZZ_CHECK(c != kCarriageReturn && c != kLineFeed && c != kBackspace);
      lines.push_back(line);
      core.line_received(line, "12:00:00");
      checks.line_done();
      VORN_FUZZ_CHECK(line.empty() && core.etat.trame == lines.back());
    });
    at += n;
  }
  VORN_FUZZ_CHECK(blocks <= stream.size());
  for (char c : working) VORN_FUZZ_CHECK(c != kCarriageReturn && c != kLineFeed && c != kBackspace);

  // The same stream in one block.
  std::string whole_working;
  std::vector<std::string> whole_lines;
  receive(whole_working, stream, [&](const std::string& line) { whole_lines.push_back(line); });
  VORN_FUZZ_CHECK(lines == whole_lines);
  VORN_FUZZ_CHECK(working == whole_working);
  std::string joined, whole_joined;
  for (const auto& l : lines) joined += l;
  for (const auto& l : whole_lines) whole_joined += l;
  VORN_FUZZ_CHECK(joined == whole_joined);
  const StationState& s = core.etat;
  VORN_FUZZ_CHECK(static_cast<std::size_t>(s.nb_trames_TLM) <= lines.size());
  VORN_FUZZ_CHECK(static_cast<std::size_t>(s.nb_trames_APRS) <= lines.size());
  VORN_FUZZ_CHECK(static_cast<std::size_t>(s.nb_trames_GPGGA_recues) <= lines.size());
  return 0;
}
