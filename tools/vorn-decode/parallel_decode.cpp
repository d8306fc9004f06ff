#include "tools/vorn-decode/parallel_decode.h"

#include <algorithm>
#include <utility>

#include "text/journal_lines.h"
#include "text/text_file.h"

namespace vorn::decode {
namespace {

// More threads than this gain nothing on the machines at hand and only add
// the memory of their tables (a CSV formatter keeps the texts of the
// measures, about half a megabyte).
constexpr int kMaxThreads = 16;
// The bytes of journal on their way at once, over all chunks: a chunk's
// decoded records and its output take about ten times its bytes, so the
// whole stays within some tens of megabytes whatever the number of jobs.
constexpr std::size_t kBytesInFlight = 2u << 20;
constexpr std::size_t kMinChunk = 32u << 10;
constexpr std::size_t kMaxChunk = 1u << 20;

}  // namespace

ParallelDecoder::ParallelDecoder(ChunkOutput& output, ParallelOptions options)
    : output_(output), options_(options) {
  const int threads = std::clamp(options_.jobs, 1, kMaxThreads);
  // Three chunks a thread: the chunks are written in order, so a thread
  // that the machine holds back keeps its chunk's successors waiting; with
  // two more each the others go on meanwhile. And two more: one being
  // read, one being written.
  max_in_flight_ = 3 * static_cast<std::size_t>(threads) + 2;
  chunk_bytes_ = options_.chunk_bytes != 0
                     ? options_.chunk_bytes
                     : std::clamp(kBytesInFlight / max_in_flight_, kMinChunk, kMaxChunk);
  // Each thread makes its own formatter (its tables fill its own memory,
  // all at once rather than one after the other here); the first one made
  // here tells whether the output has formatters at all.
  std::unique_ptr<ChunkFormatter> first = output_.formatter();
  formatting_ = first != nullptr;
  for (int i = 0; i < threads; ++i) {
    workers_.emplace_back([this, f = i == 0 ? std::move(first) : nullptr]() mutable {
      if (!f && formatting_) {
        try {
          f = output_.formatter();
        } catch (...) {
          // No chunk is formatted once an error is raised: work() goes on
          // without a formatter, passing the chunks along.
          std::lock_guard lock(mutex_);
          fail(std::current_exception());
        }
      }
      work(f.get());
    });
  }
}

ParallelDecoder::~ParallelDecoder() {
  try {
    finish();
  } catch (...) {
    // Raised by finish() to its caller already, or the run is being left.
  }
}

DecodedChunk* ParallelDecoder::take_chunk() {
  std::unique_lock lock(mutex_);
  chunk_free_.wait(lock, [&] { return error_ || !free_.empty() || chunks_.size() < max_in_flight_; });
  if (error_) return nullptr;
  if (!free_.empty()) {
    DecodedChunk* c = free_.back();
    free_.pop_back();
    return c;
  }
  chunks_.push_back(std::make_unique<DecodedChunk>());
  return chunks_.back().get();
}

void ParallelDecoder::submit(DecodedChunk* c) {
  std::lock_guard lock(mutex_);
  c->seq = next_seq_++;
  to_decode_.push_back(c);
  work_ready_.notify_one();
}

void ParallelDecoder::decode(vcl::TextReader& reader, const JournalInfo& info) {
  const auto journal = std::make_shared<const JournalInfo>(info);
  std::string carry;  // the bytes after the last CR of the chunk before
  bool first = true;
  bool at_end = false;
  while (!at_end) {
    DecodedChunk* c = take_chunk();
    if (!c) return;  // the output failed: nothing more is read
    c->journal = journal;
    c->first = first;
    c->new_flight = first && options_.each;
    c->last = false;
    first = false;
    ChunkBytes& b = c->bytes;
    b.assign(carry);
    carry.clear();
    try {
      std::size_t want = chunk_bytes_;
      std::size_t searched = 0;  // the bytes before this hold no CR
      for (;;) {
        while (b.size() < want) {
          const std::size_t n = reader.read_bytes(b.room(want - b.size()), want - b.size());
          b.added(n);
          if (n == 0) {
            at_end = true;
            break;
          }
        }
        if (at_end) break;
        const std::size_t cut = vcl::journal_cut(std::string_view(b).substr(searched));
        if (cut != 0) {
          carry.assign(std::string_view(b).substr(searched + cut));
          b.shrink(searched + cut);
          break;
        }
        // A line longer than a chunk: the chunk takes the whole of it.
        searched = b.size();
        want = b.size() + chunk_bytes_;
      }
    } catch (const vcl::EInOutError&) {
      // The lines read whole are decoded; the journal ends there.
      b.shrink(vcl::journal_cut(b));
      c->last = true;
      submit(c);
      throw;
    }
    c->last = at_end;
    submit(c);
  }
}

void ParallelDecoder::fail(std::exception_ptr e) {
  if (!error_) error_ = e;
  chunk_free_.notify_all();
}

void ParallelDecoder::work(ChunkFormatter* formatter) {
  StationState scratch;
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [&] { return stopping_ || !to_format_.empty() || !to_decode_.empty(); });
    if (to_format_.empty() && to_decode_.empty()) return;
    // The oldest chunks first: those that are formatted come before those
    // still to decode, so that the writer is never kept waiting.
    bool formatting = !to_format_.empty();
    std::deque<DecodedChunk*>& queue = formatting ? to_format_ : to_decode_;
    DecodedChunk* c = queue.front();
    queue.pop_front();
    for (;;) {
      const bool skip = error_ != nullptr;
      lock.unlock();
      std::exception_ptr e;
      if (!skip) {
        try {
          if (formatting) formatter->format(*c);
          else decode_chunk(*c, scratch, options_.projection);
        } catch (...) {
          e = std::current_exception();
        }
      }
      lock.lock();
      if (e) fail(e);
      if (formatting) {
        formatted_.emplace(c->seq, c);
        write_in_order(lock);
        break;
      }
      decoded_.emplace(c->seq, c);
      // A chunk this thread has just decoded is still in its caches: when
      // its turn came in the sequencer, the thread formats it itself.
      if (!sequence(lock, c)) break;
      formatting = true;
    }
  }
}

// One thread at a time runs the sequencer, over every chunk whose turn it is
// (the others go on with their chunks meanwhile). The chunks go on to the
// formatters (or the writer), but for `mine`, which the calling thread keeps
// to format: returns whether it did.
bool ParallelDecoder::sequence(std::unique_lock<std::mutex>& lock, DecodedChunk* mine) {
  if (sequencing_) return false;
  sequencing_ = true;
  bool kept = false;
  for (auto it = decoded_.find(next_sequenced_); it != decoded_.end(); it = decoded_.find(next_sequenced_)) {
    DecodedChunk* c = it->second;
    decoded_.erase(it);
    const bool skip = error_ != nullptr;
    lock.unlock();
    std::exception_ptr e;
    if (!skip) {
      try {
        sequencer_.step(*c);
      } catch (...) {
        e = std::current_exception();
      }
    }
    lock.lock();
    if (e) fail(e);
    ++next_sequenced_;
    if (formatting_) {
      if (c == mine) {
        kept = true;
        continue;
      }
      to_format_.push_back(c);
      work_ready_.notify_one();
    } else {
      formatted_.emplace(c->seq, c);
      write_in_order(lock);
    }
  }
  sequencing_ = false;
  return kept;
}

void ParallelDecoder::write_in_order(std::unique_lock<std::mutex>& lock) {
  if (writing_) return;
  writing_ = true;
  for (auto it = formatted_.find(next_written_); it != formatted_.end(); it = formatted_.find(next_written_)) {
    DecodedChunk* c = it->second;
    formatted_.erase(it);
    const bool skip = error_ != nullptr;
    lock.unlock();
    std::exception_ptr e;
    if (!skip) {
      try {
        output_.write(*c);
      } catch (...) {
        e = std::current_exception();
      }
    }
    lock.lock();
    if (e) fail(e);
    ++next_written_;
    free_.push_back(c);
    chunk_free_.notify_one();
    all_written_.notify_all();
  }
  writing_ = false;
}

void ParallelDecoder::finish() {
  {
    std::unique_lock lock(mutex_);
    all_written_.wait(lock, [&] { return next_written_ == next_seq_; });
    stopping_ = true;
    work_ready_.notify_all();
  }
  for (std::thread& t : workers_)
    if (t.joinable()) t.join();
  workers_.clear();
  std::lock_guard lock(mutex_);
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

}  // namespace vorn::decode
