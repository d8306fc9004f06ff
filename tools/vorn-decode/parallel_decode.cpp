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
  sequencer_.set_projection(options_.projection);
  const int threads = std::clamp(options_.jobs, 1, kMaxThreads);
  // Two chunks more than the threads: one being read, one being written.
  max_in_flight_ = static_cast<std::size_t>(threads) + 2;
  chunk_bytes_ = options_.chunk_bytes != 0
                     ? options_.chunk_bytes
                     : std::clamp(kBytesInFlight / max_in_flight_, kMinChunk, kMaxChunk);
  std::vector<std::unique_ptr<ChunkFormatter>> formatters;
  for (int i = 0; i < threads; ++i) formatters.push_back(output_.formatter());
  formatting_ = formatters.front() != nullptr;
  for (auto& f : formatters) workers_.emplace_back([this, f = std::move(f)]() mutable { work(f.get()); });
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
    std::string& b = c->bytes;
    b.assign(carry);
    carry.clear();
    try {
      std::size_t want = chunk_bytes_;
      std::size_t searched = 0;  // the bytes before this hold no CR
      for (;;) {
        while (b.size() < want) {
          const std::size_t had = b.size();
          b.resize(want);
          const std::size_t n = reader.read_bytes(b.data() + had, want - had);
          b.resize(had + n);
          if (n == 0) {
            at_end = true;
            break;
          }
        }
        if (at_end) break;
        const std::size_t cut = vcl::journal_cut(std::string_view(b).substr(searched));
        if (cut != 0) {
          carry.assign(b, searched + cut);
          b.resize(searched + cut);
          break;
        }
        // A line longer than a chunk: the chunk takes the whole of it.
        searched = b.size();
        want = b.size() + chunk_bytes_;
      }
    } catch (const vcl::EInOutError&) {
      // The lines read whole are decoded; the journal ends there.
      b.resize(vcl::journal_cut(b));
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
    const bool formatting = !to_format_.empty();
    std::deque<DecodedChunk*>& queue = formatting ? to_format_ : to_decode_;
    DecodedChunk* c = queue.front();
    queue.pop_front();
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
    } else {
      decoded_.emplace(c->seq, c);
      sequence(lock);
    }
  }
}

// One thread at a time runs the sequencer, over every chunk whose turn it is
// (the others go on with their chunks meanwhile).
void ParallelDecoder::sequence(std::unique_lock<std::mutex>& lock) {
  if (sequencing_) return;
  sequencing_ = true;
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
      to_format_.push_back(c);
      work_ready_.notify_one();
    } else {
      formatted_.emplace(c->seq, c);
      write_in_order(lock);
    }
  }
  sequencing_ = false;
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
