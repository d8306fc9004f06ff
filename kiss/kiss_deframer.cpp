// The KISS deframer: a state machine fed a byte at a time (runs of plain
// bytes are copied at once, which is the same thing), so that any cutting of
// the stream gives the same frames and the same counters.
#include <algorithm>
#include <utility>

#include "kiss/kiss.h"

namespace vorn::kiss {

namespace {
constexpr std::size_t kMaxKissFrame = kMaxAx25Frame + 1;  // with the type byte
}  // namespace

KissDeframer::KissDeframer(std::vector<int> ports) : ports_(std::move(ports)) {
  for (int p : ports_) {
    if (p >= 0 && p <= 15) port_mask_ |= std::uint16_t(1u << p);
  }
  // Distinct accepted ports, not entries: {0, 0} is one port.
  port_prefix_ = (port_mask_ & (port_mask_ - 1)) != 0;
  frame_.reserve(kMaxKissFrame);
}

void KissDeframer::reset() {
  state_ = State::hunt;
  bad_ = false;
  frame_.clear();
}

// A bad frame is counted once, by its first fault, when the fault is seen;
// its bytes are no longer kept and it is dropped at its closing FEND.
void KissDeframer::mark_bad(std::uint64_t& cause) {
  if (!bad_) {
    bad_ = true;
    ++cause;
    frame_.clear();
  }
}

void KissDeframer::append(const unsigned char* p, std::size_t n) {
  if (bad_ || n == 0) return;
  if (n > kMaxKissFrame - frame_.size()) {
    mark_bad(counters_.oversize);
    return;
  }
  frame_.append(reinterpret_cast<const char*>(p), n);
}

template <typename OnFrame>
void KissDeframer::end_frame(OnFrame&& on_frame) {
  if (!bad_) {
    if (frame_.empty()) {
      ++counters_.empty_frames;
    } else {
      on_frame(std::string_view(frame_));
    }
  }
  frame_.clear();
  bad_ = false;
  state_ = State::data;  // a FEND both ends a frame and starts the next
}

template <typename OnFrame>
void KissDeframer::deframe(const unsigned char* p, const unsigned char* end, OnFrame&& on_frame) {
  while (p < end) {
    switch (state_) {
      case State::hunt: {
        // Everything before the first FEND is noise (a TNC's text banner).
        const unsigned char* f = std::find(p, end, FEND);
        counters_.noise_bytes += std::uint64_t(f - p);
        p = f;
        if (p == end) break;
        ++p;
        frame_.clear();
        bad_ = false;
        state_ = State::data;
        break;
      }
      case State::data: {
        const unsigned char* q = p;
        while (q < end && *q != FEND && *q != FESC) ++q;
        append(p, std::size_t(q - p));
        p = q;
        if (p == end) break;
        if (*p++ == FEND) {
          end_frame(on_frame);
        } else {
          state_ = State::escape;
        }
        break;
      }
      case State::escape: {
        const unsigned char c = *p++;
        if (c == TFEND || c == TFESC) {
          const unsigned char b = c == TFEND ? FEND : FESC;
          append(&b, 1);
          state_ = State::data;
        } else {
          // A second FESC, any other byte, or a FEND that cuts the escape.
          mark_bad(counters_.escape_errors);
          if (c == FEND) {
            end_frame(on_frame);
          } else {
            state_ = State::data;
          }
        }
        break;
      }
    }
  }
}

void KissDeframer::feed_frames(const char* data, std::size_t size, const FrameHandler& on_frame) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  deframe(p, p + size, [&](std::string_view frame) { on_frame(frame); });
}

void KissDeframer::feed(const char* data, std::size_t size, const LineHandler& on_line) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  deframe(p, p + size, [&](std::string_view frame) { decode(frame, on_line); });
}

void KissDeframer::decode(std::string_view frame, const LineHandler& on_line) {
  const auto type = static_cast<unsigned char>(frame[0]);
  const int port = type >> 4;
  if ((type & 0x0F) != 0) {
    ++counters_.not_data;  // a TNC's answer to a command, not a received frame
    return;
  }
  if ((port_mask_ & (1u << port)) == 0) {
    ++counters_.other_port;
    return;
  }
  line_.clear();
  if (port_prefix_) {
    line_ += '[';
    line_ += std::to_string(port);
    line_ += "] ";
  }
  switch (append_monitor_line(frame.substr(1), line_)) {
    case FrameFault::none:
      ++counters_.frames;
      on_line(line_);
      break;
    case FrameFault::address: ++counters_.address_errors; break;
    case FrameFault::not_ui: ++counters_.not_ui; break;
  }
}

}  // namespace vorn::kiss
