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

// The largest AX.25 frame taken (the KISS frame holds one more byte, the
// type byte): ten addresses, control, PID, 2 048 bytes of information and
// room for a 3-byte layer-3 header, the largest a software TNC sends.
inline constexpr std::size_t kMaxAx25Frame = 2123;

class KissDeframer {
 public:
  using LineHandler = std::function<void(std::string_view line)>;
  using FrameHandler = std::function<void(std::string_view frame)>;
  // `ports`: the KISS ports accepted (0 to 15); with more than one the line
  // starts with "[port] ".
  explicit KissDeframer(std::vector<int> ports = {0});
  // Feeds bytes; each complete UI frame of an accepted port calls `on_line`
  // with its monitor line (no CR at the end).
  void feed(const char* data, std::size_t size, const LineHandler& on_line);
  // The framing alone: each complete, well-formed KISS frame (type byte
  // first, escapes undone) of any type and port calls `on_frame`. Counts the
  // framing's causes only (noise, empty, escape, oversize). Shares the state
  // of `feed`.
  void feed_frames(const char* data, std::size_t size, const FrameHandler& on_frame);
  const KissCounters& counters() const { return counters_; }
  void reset();  // back to hunting a FEND (counters kept)
  // Bytes of the frame being collected (at most kMaxAx25Frame + 1).
  std::size_t buffered() const { return frame_.size(); }
  // Whether a line starts with "[port] " (more than one port accepted).
  bool port_prefix() const { return port_prefix_; }

 private:
  enum class State : unsigned char { hunt, data, escape };
  template <typename OnFrame>
  void deframe(const unsigned char* p, const unsigned char* end, OnFrame&& on_frame);
  void append(const unsigned char* p, std::size_t n);
  void mark_bad(std::uint64_t& cause);
  template <typename OnFrame>
  void end_frame(OnFrame&& on_frame);
  void decode(std::string_view frame, const LineHandler& on_line);

  KissCounters counters_;
  std::vector<int> ports_;
  std::uint16_t port_mask_ = 0;  // bit p: port p accepted
  bool port_prefix_ = false;
  State state_ = State::hunt;
  bool bad_ = false;   // the frame being collected is dropped at its end
  std::string frame_;  // type byte and AX.25 frame, never longer than kMaxAx25Frame + 1
  std::string line_;   // the monitor line being made, reused
};

// Why one AX.25 frame gives no monitor line.
enum class FrameFault : unsigned char {
  none,
  address,  // no extension bit in the first 70 bytes, or not 2 to 10 subfields of 7
  not_ui,   // control & 0xEF other than 0x03, PID other than 0xF0, or no room for them
};

// The monitor line of one AX.25 frame (no flags, no FCS); empty with
// `why` set when it is not a UI frame of an accepted kind.
// (Exposed for tests and the fuzz target.) Callsign characters are kept as
// they come (a TNC passes what it heard); those below 32 are written as
// <0xNN> like the info's, so that the line stays one line.
std::string monitor_line(std::string_view ax25, FrameFault& why);
// The same, appended to `line` (left as it was on a fault).
FrameFault append_monitor_line(std::string_view ax25, std::string& line);

// `bytes` appended to `out` as inside a KISS frame: FEND as FESC TFEND,
// FESC as FESC TFESC, every other byte as it is.
void append_escaped(std::string& out, std::string_view bytes);

// The KISS bytes of one UI frame (type byte 0x00 for `port` 0, FEND at both
// ends, FEND and FESC escaped): source, destination and path as "CALL" or
// "CALL-SSID"; false with `error` in French (Latin-1) and `out` empty when a
// call is not 1 to 6 capital letters or digits with an SSID 0 to 15, the path
// has over 8 entries, the port is not 0 to 15 or the info is over
// kMaxEncodedInfo bytes. Destination C bit set, source's clear (a command),
// H bits clear, control 0x03, PID 0xF0.
inline constexpr std::size_t kMaxEncodedInfo = 256;  // AX.25's default largest info field
bool encode_ui_frame(std::string_view source, std::string_view destination,
                     const std::vector<std::string>& path, std::string_view info, int port,
                     std::string& out, std::string& error);

}  // namespace vorn::kiss
