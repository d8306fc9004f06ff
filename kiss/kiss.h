#pragma once
// KISS framing and AX.25 UI frames for a software or hardware TNC: a byte at
// a time deframer that turns the TNC's stream into the monitor lines
// "SRC>DEST,PATH:info" the receive path takes, and the encoder of the uplink's
// UI frames. Plain C++, no Qt; any split of the stream gives the same lines.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::kiss {

inline constexpr unsigned char FEND = 0xC0;
inline constexpr unsigned char FESC = 0xDB;
inline constexpr unsigned char TFEND = 0xDC;
inline constexpr unsigned char TFESC = 0xDD;

// What the deframer has seen, by cause.
struct KissCounters {
  std::uint64_t frames = 0;          // UI frames turned into lines
  std::uint64_t noise_bytes = 0;     // bytes outside any frame (before the first FEND)
  std::uint64_t empty_frames = 0;    // FEND FEND
  std::uint64_t escape_errors = 0;   // FESC followed by anything but TFEND or TFESC
  std::uint64_t oversize = 0;        // frames over the largest AX.25 frame
  std::uint64_t not_data = 0;        // command nibble other than 0 (data)
  std::uint64_t other_port = 0;      // a port that is not accepted
  std::uint64_t address_errors = 0;  // address field of a bad length or extension
  std::uint64_t not_ui = 0;          // control other than UI, or PID other than 0xF0, or too short
  std::uint64_t bad_frames() const {
    return escape_errors + oversize + not_data + other_port + address_errors + not_ui;
  }
};

class KissDeframer {
 public:
  using LineHandler = std::function<void(std::string_view line)>;
  // `ports`: the KISS ports accepted (0 to 15); with more than one the line
  // starts with "[port] ".
  explicit KissDeframer(std::vector<int> ports = {0});
  // Feeds bytes; each complete UI frame of an accepted port calls `on_line`
  // with its monitor line (no CR at the end).
  void feed(const char* data, std::size_t size, const LineHandler& on_line);
  const KissCounters& counters() const { return counters_; }
  void reset();  // back to hunting a FEND (counters kept)

 private:
  // implementation state
  KissCounters counters_;
  std::vector<int> ports_;
};

// The monitor line of one AX.25 frame (no flags, no FCS); empty with
// `why` set when it is not a UI frame of an accepted kind.
// (Exposed for tests and the fuzz target.)

// The KISS bytes of one UI frame (type byte 0x00 for `port` 0, FEND at both
// ends, FEND and FESC escaped): source, destination and path as "CALL" or
// "CALL-SSID"; false with `error` in French when a call is not 1 to 6
// letters or digits with an SSID 0 to 15, or the path has over 8 entries.
bool encode_ui_frame(std::string_view source, std::string_view destination,
                     const std::vector<std::string>& path, std::string_view info, int port,
                     std::string& out, std::string& error);

}  // namespace vorn::kiss
