// The KISS link: the deframer and the AX.25 decoder on any bytes, and three
// properties whatever the input:
//  - framing: any byte strings F1..Fn, escaped and put between FENDs (one
//    FEND shared between frames or two), come out of the deframer as exactly
//    F1..Fn, whatever the cutting of the stream; those over the largest frame
//    are dropped and counted as oversize;
//  - decoding: the raw input fed to full deframers gives the same lines and
//    counters in one block and cut in pieces, every frame the framing gives
//    is counted once (a line or one cause), each line is the monitor line of
//    its frame and holds no byte below 32;
//  - encoding: a UI frame made of calls and a text taken from the input is
//    one KISS frame that reads back as the line a small model makes of it.
// Input: byte 0 chooses the cutting, byte 1 the frame lengths and the FEND
// sharing, the rest is the data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/targets/fuzz_check.h"
#include "kiss/kiss.h"

using namespace vorn::kiss;

namespace {

using vorn::fuzz::Cutter;

std::string kiss(std::string_view frame) {
  std::string out;
  append_escaped(out, frame);
  return out;
}

template <typename Feed>
void feed_cut(std::string_view stream, Cutter cut, Feed&& feed) {
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t n = std::min(cut.next(), stream.size() - at);
    feed(stream.data() + at, n);
    at += n;
  }
}

bool same(const KissCounters& a, const KissCounters& b) {
  return a.frames == b.frames && a.noise_bytes == b.noise_bytes && a.empty_frames == b.empty_frames &&
         a.escape_errors == b.escape_errors && a.oversize == b.oversize && a.not_data == b.not_data &&
         a.other_port == b.other_port && a.address_errors == b.address_errors && a.not_ui == b.not_ui;
}

constexpr std::size_t kBlock[8] = {1, 2, 3, 7, 16, 64, 256, 2048};

void framing(std::string_view data, unsigned char how, unsigned char lengths) {
  constexpr std::size_t kFrameMax[4] = {4, 40, 300, 2400};
  Cutter len{0x2545F491u ^ lengths, kFrameMax[lengths & 3]};
  const bool shared = (lengths & 4) != 0;
  std::vector<std::string_view> frames;
  std::string stream(1, char(FEND));
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t n = std::min(len.next(), data.size() - at);
    frames.push_back(data.substr(at, n));
    if (!shared && at > 0) stream += char(FEND);
    stream += kiss(frames.back());
    stream += char(FEND);
    at += n;
  }
  std::vector<std::string_view> expected;
  std::uint64_t oversize = 0;
  for (auto f : frames) {
    if (f.size() <= kMaxAx25Frame + 1) {
      expected.push_back(f);
    } else {
      ++oversize;
    }
  }

  KissDeframer d;
  std::vector<std::string> got;
  feed_cut(stream, Cutter{0x9E3779B9u ^ how, kBlock[how & 7]}, [&](const char* p, std::size_t n) {
    d.feed_frames(p, n, [&](std::string_view f) { got.emplace_back(f); });
    VORN_FUZZ_CHECK(d.buffered() <= kMaxAx25Frame + 1);
  });
  VORN_FUZZ_CHECK(got.size() == expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) VORN_FUZZ_CHECK(got[i] == expected[i]);
  const KissCounters& c = d.counters();
  VORN_FUZZ_CHECK(c.oversize == oversize);
  VORN_FUZZ_CHECK(c.noise_bytes == 0 && c.escape_errors == 0);
  VORN_FUZZ_CHECK(c.empty_frames == (shared || frames.empty() ? 0 : frames.size() - 1));
  VORN_FUZZ_CHECK(d.buffered() == 0);
}

void decoding(std::string_view data, unsigned char how) {
  const std::vector<int> ports = (how & 8) ? std::vector<int>{0, 5} : std::vector<int>{0};
  KissDeframer whole(ports), cut(ports), frames_only;
  std::vector<std::string> lines, cut_lines;
  whole.feed(data.data(), data.size(), [&](std::string_view l) { lines.emplace_back(l); });
  feed_cut(data, Cutter{0x85EBCA6Bu ^ how, kBlock[(how >> 4) & 7]}, [&](const char* p, std::size_t n) {
    cut.feed(p, n, [&](std::string_view l) { cut_lines.emplace_back(l); });
    VORN_FUZZ_CHECK(cut.buffered() <= kMaxAx25Frame + 1);
  });
  VORN_FUZZ_CHECK(lines == cut_lines);
  VORN_FUZZ_CHECK(same(whole.counters(), cut.counters()));

  // The framing alone, and what each of its frames must have become.
  std::vector<std::string> expected;
  std::uint64_t n_frames = 0;
  frames_only.feed_frames(data.data(), data.size(), [&](std::string_view f) {
    ++n_frames;
    const auto type = static_cast<unsigned char>(f[0]);
    const int port = type >> 4;
    if ((type & 0x0F) != 0 || std::find(ports.begin(), ports.end(), port) == ports.end()) return;
    FrameFault why;
    const std::string line = monitor_line(f.substr(1), why);
    VORN_FUZZ_CHECK((why == FrameFault::none) != line.empty());
    if (why == FrameFault::none) {
      expected.push_back(ports.size() > 1 ? "[" + std::to_string(port) + "] " + line : line);
    }
  });
  VORN_FUZZ_CHECK(lines == expected);
  const KissCounters& c = whole.counters();
  const KissCounters& f = frames_only.counters();
  VORN_FUZZ_CHECK(c.frames == lines.size());
  VORN_FUZZ_CHECK(c.frames + c.not_data + c.other_port + c.address_errors + c.not_ui == n_frames);
  VORN_FUZZ_CHECK(c.noise_bytes == f.noise_bytes && c.empty_frames == f.empty_frames &&
             c.escape_errors == f.escape_errors && c.oversize == f.oversize);
  for (const auto& l : lines) {
    for (char ch : l) VORN_FUZZ_CHECK(static_cast<unsigned char>(ch) >= 32);
    VORN_FUZZ_CHECK(l.find('>') != std::string::npos && l.find(':') != std::string::npos);
  }
}

// A call of 1 to 6 capital letters or digits and an SSID, from input bytes.
std::string call_of(std::string_view& bytes, std::string& text) {
  static constexpr char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const auto take = [&]() -> unsigned char {
    if (bytes.empty()) return 0;
    const auto b = static_cast<unsigned char>(bytes[0]);
    bytes.remove_prefix(1);
    return b;
  };
  const unsigned char head = take();
  const std::size_t n = 1 + head % 6;
  std::string call;
  for (std::size_t i = 0; i < n; ++i) call += chars[take() % 36];
  const int ssid = (head >> 3) & 0x0F;
  text = ssid ? call + "-" + std::to_string(ssid) : call;
  return text;
}

// The line a monitor shows of an info field: trailing CR and LF dropped,
// other bytes below 32 as <0xNN>.
std::string shown(std::string_view info) {
  while (!info.empty() && (info.back() == '\r' || info.back() == '\n')) info.remove_suffix(1);
  std::string out;
  for (char c : info) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "<0x%02x>", b);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

void encoding(std::string_view data, unsigned char how) {
  std::string_view bytes = data;
  std::string src, dst;
  call_of(bytes, src);
  call_of(bytes, dst);
  std::vector<std::string> path(how % 9);
  for (auto& p : path) call_of(bytes, p);
  const std::string_view info = bytes.substr(0, std::min(bytes.size(), kMaxEncodedInfo));
  const int port = (how >> 3) & 0x0F;

  std::string out, error;
  VORN_FUZZ_CHECK(encode_ui_frame(src, dst, path, info, port, out, error));
  VORN_FUZZ_CHECK(error.empty() && out.size() >= 2 && out.front() == char(FEND) && out.back() == char(FEND));
  VORN_FUZZ_CHECK(out.find(char(FEND), 1) == out.size() - 1);

  std::string line = src + ">" + dst;
  for (const auto& p : path) line += "," + p;
  line += ":" + shown(info);
  KissDeframer d({port});
  std::vector<std::string> lines;
  d.feed(out.data(), out.size(), [&](std::string_view l) { lines.emplace_back(l); });
  VORN_FUZZ_CHECK(lines.size() == 1 && lines[0] == line);
  VORN_FUZZ_CHECK(d.counters().bad_frames() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  framing(rest, data[0], data[1]);
  decoding(rest, data[0]);
  encoding(rest, data[1]);
  return 0;
}
