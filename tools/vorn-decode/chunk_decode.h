#pragma once
// A journal decoded in pieces on several threads, with the station core's own
// functions (station/line_decode.h, station/record_stream.h), in three steps:
//
//   decode_chunk     (any thread, any order): the lines of one chunk cut by
//                    the journal's reading rules and decoded (decode_line),
//                    their frames into the chunk's lists: all that a line
//                    gives alone;
//   ChunkSequencer   (one thread, chunks in order): the stream's resets at a
//                    journal's start, then the chunk's records handed to no
//                    one, which carries the line numbers, the frame counters
//                    and the fix group over it to the next chunk; the chunk
//                    keeps what it found before its first line;
//   deliver          (any thread, once the sequencer has passed): the records
//                    handed to consumers by the same delivery, from what the
//                    chunk found before its first line, so that the
//                    sequencer keeps no record.
//
// A chunk ends right after a CR (or at the end of its journal), so its lines
// are those the journal's reader gives there.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "station/consumer.h"
#include "station/gga_sequence.h"
#include "station/line_decode.h"
#include "station/record_stream.h"
#include "station/records.h"
#include "tools/vorn-decode/decoder.h"

namespace vorn::decode {

struct ChunkLine {
  std::uint32_t begin = 0;  // offset of the line in the chunk's bytes
  std::uint32_t size = 0;
  std::uint8_t found = 0;   // what decode_line found (station::kFound...)
};

// The bytes of a chunk: a buffer that the reader fills in place, without
// the zeros that std::string::resize would write first (they cost as much
// as the read itself, on the one thread that reads).
class ChunkBytes {
 public:
  const char* data() const { return data_.get() + begin_; }
  std::size_t size() const { return size_; }
  operator std::string_view() const { return {data(), size_}; }
  void assign(std::string_view bytes) {
    clear();
    // An empty chunk may have no buffer yet: memcpy wants real pointers.
    if (bytes.empty()) return;
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    size_ = bytes.size();
  }
  void clear() { begin_ = size_ = 0; }
  // Room for `n` bytes after the end, for the reader to write, then count
  // with added(); the bytes before stay.
  char* room(std::size_t n) {
    if (capacity_ - begin_ - size_ < n) {
      const std::size_t capacity = std::max(size_ + n, 2 * capacity_);
      std::unique_ptr<char[]> grown(new char[capacity]);
      if (size_ != 0) std::memcpy(grown.get(), data(), size_);
      data_ = std::move(grown);
      capacity_ = capacity;
      begin_ = 0;
    }
    return data_.get() + begin_ + size_;
  }
  void added(std::size_t n) { size_ += n; }
  void shrink(std::size_t size) { size_ = std::min(size, size_); }
  // Drops the first `n` bytes, without moving the others.
  void drop_front(std::size_t n) {
    n = std::min(n, size_);
    begin_ += n;
    size_ -= n;
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t begin_ = 0, size_ = 0, capacity_ = 0;
};

struct DecodedChunk {
  // Set by whoever cuts the journal:
  long seq = 0;         // its place in the run, from 0
  std::shared_ptr<const JournalInfo> journal;
  bool first = false;   // the first chunk of its journal (the replay's resets come before it)
  bool last = false;    // the last chunk of its journal
  bool new_flight = false;  // with `first`: the station starts afresh (a journal decoded on its own)
  bool dropped = false;     // past a read error of its journal: goes through in its turn as nothing
  ChunkBytes bytes;

  // decode_chunk: the lines, and their frames in line order. The lists only
  // grow from one turn of the chunk to the next, so that a frame is decoded
  // into its place without being filled with zeros first; the first
  // *_count entries are this turn's.
  std::vector<ChunkLine> lines;
  std::vector<TelemetryFrame> frames;  // the telemetry frames that decoded
  std::size_t frame_count = 0;
  std::vector<station::GgaSentence> sentences;  // one for each GGA marker
  std::size_t sentence_count = 0;
  std::vector<AprsReport> reports;  // one for each APRS marker, NotAReport included
  std::size_t report_count = 0;
  bool projection = true;  // the sentences were projected; the fix-group steps project

  // ChunkSequencer: what the stream had found before the chunk's first line.
  station::StreamCounters counters_before;
  station::LineCount lines_before;
  station::Clock::time_point received{};

  // What an output makes of it on the chunk's thread, to be written in order.
  std::string output;
  std::array<std::string, 3> kind_output;  // telemetry, GGA, APRS
  Summary summary;
};

// Decodes the lines of c.bytes (see above). `scratch` is the thread's own
// station state, whose trame the classifier reads. Without `projection` the
// GGA sentences are not projected, and their fix-group steps skip the UTM
// values and distances (StationCore::set_projection).
void decode_chunk(DecodedChunk& c, StationState& scratch, bool projection = true);

// The state that goes from one chunk to the next: one sequencer for the run,
// chunks handed over in order.
class ChunkSequencer {
 public:
  void step(DecodedChunk& c);

 private:
  station::StreamCounters counters_;
  station::LineCount lines_;
  station::Clock::time_point replay_start_{};
};

// The start of a replay as the consumers see it (StationCore::replay_started),
// before the first chunk of a journal.
void begin_session(std::span<station::Consumer* const> consumers);

// Hands the records of a sequenced chunk to `consumers` by the station's own
// delivery (station::deliver_line): for each line on_line, then its records
// in the fixed order. The views point into the chunk; a record lives for
// its call only, as the core's do.
void deliver(DecodedChunk& c, std::span<station::Consumer* const> consumers);

}  // namespace vorn::decode
