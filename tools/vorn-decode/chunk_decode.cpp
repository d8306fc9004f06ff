#include "tools/vorn-decode/chunk_decode.h"

#include <algorithm>

#include "text/journal_lines.h"

namespace vorn::decode {
namespace {

// The next place of a list that only grows (see DecodedChunk).
template <class T>
[[gnu::always_inline]] inline T* next_place(std::vector<T>& list, std::size_t count) {
  if (count == list.size()) list.resize(std::max<std::size_t>(64, 2 * list.size()));
  return &list[count];
}

// Calls f(line, frames) for each line of a decoded chunk, in order, with the
// frames decode_chunk found in it.
template <class F>
[[gnu::always_inline]] inline void for_each_line(const DecodedChunk& c, F&& f) {
  std::size_t t = 0, g = 0, a = 0;
  for (const ChunkLine& l : c.lines) {
    station::LineFrames frames{l.found, nullptr, nullptr, nullptr};
    if (l.found & station::kTelemetryDecoded) frames.frame = &c.frames[t++];
    if (l.found & station::kFoundGga) frames.sentence = &c.sentences[g++];
    if (l.found & station::kFoundAprs) frames.report = &c.reports[a++];
    f(l, frames);
  }
}

}  // namespace

void decode_chunk(DecodedChunk& c, StationState& st, bool projection) {
  c.lines.clear();
  c.frame_count = 0;
  c.sentence_count = 0;
  c.report_count = 0;
  c.projection = projection;
  // Room for the lines of a chunk of short lines at once, rather than grown
  // by steps on each thread's first chunks (a journal's lines are 40 to 80
  // bytes); the capacity stays for the chunk's next turns.
  c.lines.reserve(c.bytes.size() / 40 + 1);
  const char* const base = c.bytes.data();
  vcl::for_each_journal_line(c.bytes, [&](std::string_view line) {
    const station::FramePlaces places{next_place(c.frames, c.frame_count), next_place(c.sentences, c.sentence_count),
                                      next_place(c.reports, c.report_count)};
    // Decoded as the core decodes a replayed line, where the chunk holds it.
    const std::uint8_t found = station::decode_line(st, line, places, projection);
    c.frame_count += (found & station::kTelemetryDecoded) != 0;
    c.sentence_count += (found & station::kFoundGga) != 0;
    c.report_count += (found & station::kFoundAprs) != 0;
    c.lines.push_back(ChunkLine{static_cast<std::uint32_t>(line.data() - base),
                                static_cast<std::uint32_t>(line.size()), found});
  });
}

void ChunkSequencer::step(DecodedChunk& c) {
  if (c.first) {
    if (c.new_flight) *this = ChunkSequencer();
    station::replay_resets(counters_, lines_);
    replay_start_ = station::Clock::now();
  }
  c.received = replay_start_;
  c.counters_before = counters_;
  c.lines_before = lines_;
  // The chunk's records, to no one: what they carry to the next chunk.
  station::LineRecord line;
  station::GgaRecord gga{.line = line};
  for_each_line(c, [&](const ChunkLine&, const station::LineFrames& frames) {
    station::number_line(lines_, line);
    station::deliver_records(counters_, line, frames, gga, station::NoConsumers{}, c.projection);
  });
}

void begin_session(std::span<station::Consumer* const> consumers) {
  for (station::Consumer* k : consumers) k->on_session(station::SessionStart::Replay);
}

void deliver(DecodedChunk& c, std::span<station::Consumer* const> consumers) {
  station::LineRecord r;
  r.received = c.received;
  r.source = station::LineSource::Replay;
  station::StreamCounters counters = c.counters_before;
  station::LineCount lines = c.lines_before;
  station::GgaRecord gga{.line = r};
  const char* const base = c.bytes.data();
  for_each_line(c, [&](const ChunkLine& l, const station::LineFrames& frames) {
    r.line = std::string_view(base + l.begin, l.size);
    r.journal_time = station::journal_time_of(r.line);
    station::number_line(lines, r);
    station::deliver_line(counters, r, frames, gga, consumers, c.projection);
  });
}

}  // namespace vorn::decode
