#pragma once
// A journal decoded in pieces on several threads, with the station core's own
// functions, in three steps:
//
//   decode_chunk     (any thread, any order): the lines of one chunk cut by
//                    the journal's reading rules, classified, their telemetry
//                    frames and APRS reports decoded, their GGA sentences
//                    parsed and projected: all that a line gives alone;
//   ChunkSequencer   (one thread, chunks in order): what depends on the lines
//                    before: the line numbers and frame counters, and the
//                    fix group as the chunk's first GGA sentence finds it
//                    (the fix-group step run over its sentences carries it
//                    to the next chunk);
//   deliver          (any thread, once the sequencer has passed): the records
//                    handed to consumers exactly as the station core hands
//                    them, in its order; the fix-group step of each GGA
//                    sentence run again from the chunk's first fix group
//                    (the step is a function of the fix group and the
//                    sentence alone), so that the sequencer keeps no record.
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
#include "station/records.h"
#include "tools/vorn-decode/decoder.h"

namespace vorn::decode {

struct ChunkLine {
  std::uint32_t begin = 0;  // offset of the line in the chunk's bytes
  std::uint32_t size = 0;
  std::uint8_t marks = 0;   // what the classifier found (kMark...)
};

inline constexpr std::uint8_t kMarkTelemetry = 1;  // a frame marker: decoded, or rejected
inline constexpr std::uint8_t kMarkTelemetryDecoded = 2;
inline constexpr std::uint8_t kMarkGga = 4;
inline constexpr std::uint8_t kMarkAprs = 8;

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

  // decode_chunk:
  std::vector<ChunkLine> lines;
  // The decoded frames, in line order: frames[0, frame_count). The list only
  // grows from one turn of the chunk to the next, so that a frame is decoded
  // into its place without being filled with zeros first.
  std::vector<TelemetryFrame> frames;
  std::size_t frame_count = 0;
  std::vector<AprsReport> reports;         // one for each APRS marker, NotAReport included
  std::vector<station::GgaSentence> sentences;  // one for each GGA marker
  int aprs_positions = 0;
  bool projection = true;  // the sentences were projected; the fix-group steps project

  // ChunkSequencer:
  long first_number = 0;        // LineRecord::number of the first line
  long first_session_line = 0;  // LineRecord::session_line of the first line
  int tlm_before = 0;           // nb_trames_TLM before the first line
  int aprs_before = 0;          // nb_trames_APRS before the first line
  station::Clock::time_point received{};
  gps::FixGroup fix_before;     // the fix group before the first GGA sentence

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
  gps::FixGroup fix_;
  long lines_ = 0;
  long session_lines_ = 0;
  int nb_trames_TLM_ = 0;
  int nb_trames_APRS_ = 0;
  station::Clock::time_point replay_start_{};
};

// The start of a replay as the consumers see it (StationCore::replay_started),
// before the first chunk of a journal.
void begin_session(std::span<station::Consumer* const> consumers);

// Hands the records of a sequenced chunk to `consumers`, as the station core
// would for its lines: for each line on_line, then its records in the order
// telemetry, GGA, APRS. The views point into the chunk; a record lives for
// its call only, as the core's do.
void deliver(DecodedChunk& c, std::span<station::Consumer* const> consumers);

}  // namespace vorn::decode
