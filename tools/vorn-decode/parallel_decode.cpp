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
// The bytes of a chunk. Each chunk handed over costs a few wake-ups of
// threads, and on a busy machine a woken thread waits for a core: chunks of
// 32 KB made fifteen threads slower than one while every core was busy. A
// chunk's decoded records and its output take about ten times its bytes,
// memory that the first chunks touch for the first time: larger chunks
// (up to 1 MB, 6 MB shared among the chunks on their way) made four to six
// threads slower than 128 KB, idle or busy, most of all on journals of a
// few tens of megabytes (README, "On several threads").
constexpr std::size_t kChunk = 128u << 10;

}  // namespace

BriefMutex::BriefMutex() {
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
#if defined(PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP)
  pthread_mutexattr_settype(&a, PTHREAD_MUTEX_ADAPTIVE_NP);
#endif
  pthread_mutex_init(&m_, &a);
  pthread_mutexattr_destroy(&a);
}

ParallelDecoder::ParallelDecoder(ChunkOutput& output, ParallelOptions options)
    : output_(output), options_(options) {
  const int threads = std::clamp(options_.jobs, 1, kMaxThreads);
  // Three chunks a thread: the chunks are written in order, so a thread
  // that the machine holds back keeps its chunk's successors waiting; with
  // two more each the others go on meanwhile. And two more: one being
  // read, one being written. Behind a slow writer the threads are ahead
  // anyway: two a thread.
  max_in_flight_ = (options_.slow_writer ? 2 : 3) * static_cast<std::size_t>(threads) + 2;
  decoded_.resize(max_in_flight_);
  formatted_.resize(max_in_flight_);
  chunk_bytes_ = options_.chunk_bytes != 0 ? options_.chunk_bytes : kChunk;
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

DecodedChunk* ParallelDecoder::free_chunk() {
  DecodedChunk* c = nullptr;
  if (!free_.empty()) {
    c = free_.back();
    free_.pop_back();
  } else if (chunks_.size() < max_in_flight_) {
    chunks_.push_back(std::make_unique<DecodedChunk>());
    c = chunks_.back().get();
  }
  return c;
}

DecodedChunk* ParallelDecoder::take_chunk() {
  Lock lock(mutex_);
  chunk_free_.wait(lock, [&] { return error_ || !free_.empty() || chunks_.size() < max_in_flight_; });
  if (error_) return nullptr;
  return free_chunk();
}

bool ParallelDecoder::can_claim() const {
  return positional_ && positional_->claimed < positional_->chunks &&
         (!free_.empty() || chunks_.size() < max_in_flight_);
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
    c->dropped = false;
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

void ParallelDecoder::decode(PositionalSource& source, const JournalInfo& info) {
  auto p = std::make_shared<PositionalJournal>(source);
  p->info = std::make_shared<const JournalInfo>(info);
  p->chunks = positional_chunks(source.size(), chunk_bytes_);
  {
    Lock lock(mutex_);
    if (error_) return;  // the output failed: nothing more is read
    p->first_seq = next_seq_;
    next_seq_ += static_cast<long>(p->chunks);
    positional_ = p;
    work_ready_.notify_all();
    // The chunks are claimed in order, each one when there is room for
    // it; once the last is read, the next journal may begin.
    journal_read_.wait(lock, [&] { return p->read.load() == p->chunks; });
    positional_ = nullptr;
  }
  if (p->read_error) std::rethrow_exception(p->read_error);
}

// Reads chunk k of p into c, on a worker thread, without the mutex.
void ParallelDecoder::read_claimed(PositionalJournal& p, std::uint64_t k, DecodedChunk& c) {
  std::exception_ptr e;
  if (!c.dropped) {
    try {
      read_chunk(p.source, chunk_bytes_, k, c.bytes);
    } catch (const vcl::EInOutError&) {
      e = std::current_exception();
    } catch (...) {
      // Not the file's fault (no memory): the run stops, as for a worker's error.
      std::lock_guard lock(mutex_);
      fail(std::current_exception());
      c.dropped = true;
    }
  }
  if (e) {
    // The journal ends with this chunk's lines read whole; the chunks
    // after it are dropped, whether read already or not.
    std::lock_guard lock(mutex_);
    c.last = true;
    if (k < p.failed_at) {
      p.failed_at = k;
      p.read_error = e;
      dropped_[p.first_seq + static_cast<long>(p.chunks)] = c.seq;
    }
  }
  if (p.read.fetch_add(1) + 1 == p.chunks) {
    std::lock_guard lock(mutex_);
    journal_read_.notify_all();
  }
}

bool ParallelDecoder::dropped(long seq) const {
  const auto it = dropped_.upper_bound(seq);
  return it != dropped_.end() && it->second < seq;
}

void ParallelDecoder::fail(std::exception_ptr e) {
  if (!error_) error_ = e;
  chunk_free_.notify_all();
}

void ParallelDecoder::work(ChunkFormatter* formatter) {
  StationState scratch;
  Lock lock(mutex_);
  for (;;) {
    const auto ready = [&] { return stopping_ || !to_format_.empty() || !to_decode_.empty() || can_claim(); };
    if (!ready()) {
      // Nothing to do here: the wakes owed go out before this thread sleeps.
      if (work_wakes_ != 0 || reader_wake_) {
        unlock_and_wake(lock);
        lock.lock();
      }
      work_ready_.wait(lock, ready);
    }
    // The oldest chunks first: those that are formatted come before those
    // still to decode, so that the writer is never kept waiting.
    bool formatting = !to_format_.empty();
    DecodedChunk* c = nullptr;
    std::shared_ptr<PositionalJournal> p;
    std::uint64_t k = 0;
    if (formatting) {
      c = to_format_.front();
      to_format_.pop_front();
    } else if (!to_decode_.empty()) {
      c = to_decode_.front();
      to_decode_.pop_front();
    } else if (can_claim()) {
      p = positional_;
      k = p->claimed++;
      c = free_chunk();
      c->seq = p->first_seq + static_cast<long>(k);
      c->journal = p->info;
      c->first = k == 0;
      c->new_flight = c->first && options_.each;
      c->last = k + 1 == p->chunks;
      c->dropped = error_ != nullptr || p->failed_at < k;
      c->bytes.clear();
    } else {
      return;  // stopping
    }
    for (;;) {
      const bool skip = error_ != nullptr;
      unlock_and_wake(lock);
      if (p) read_claimed(*p, k, *c);
      std::exception_ptr e;
      if (!skip && !c->dropped) {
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
        formatted_.put(c);
        write_in_order(lock);
        break;
      }
      decoded_.put(c);
      // A chunk this thread has just decoded is still in its caches: when
      // its turn came in the sequencer, the thread formats it itself.
      if (!sequence(lock, c)) break;
      formatting = true;
      p = nullptr;
    }
  }
}

// One thread at a time runs the sequencer, over every chunk whose turn it is
// (the others go on with their chunks meanwhile). The chunks go on to the
// formatters (or the writer), but for `mine`, which the calling thread keeps
// to format: returns whether it did.
bool ParallelDecoder::sequence(Lock& lock, DecodedChunk* mine) {
  if (sequencing_) return false;
  sequencing_ = true;
  bool kept = false;
  while (DecodedChunk* c = decoded_.take(next_sequenced_)) {
    if (!c->dropped && dropped(c->seq)) c->dropped = true;
    while (!dropped_.empty() && dropped_.begin()->first <= c->seq) dropped_.erase(dropped_.begin());
    const bool skip = error_ != nullptr || c->dropped;
    unlock_and_wake(lock);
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
      ++work_wakes_;
    } else {
      formatted_.put(c);
      write_in_order(lock);
    }
  }
  sequencing_ = false;
  return kept;
}

void ParallelDecoder::write_in_order(Lock& lock) {
  if (writing_) return;
  writing_ = true;
  while (DecodedChunk* c = formatted_.take(next_written_)) {
    const bool skip = error_ != nullptr || c->dropped;
    unlock_and_wake(lock);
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
    reader_wake_ = true;
    if (positional_) ++work_wakes_;  // a worker may claim the next chunk
    if (next_written_ == next_seq_) all_written_.notify_all();
  }
  writing_ = false;
}

void ParallelDecoder::unlock_and_wake(Lock& lock) {
  const int workers = std::exchange(work_wakes_, 0);
  const bool reader = std::exchange(reader_wake_, false);
  lock.unlock();
  if (workers >= static_cast<int>(workers_.size())) work_ready_.notify_all();
  else
    for (int i = 0; i < workers; ++i) work_ready_.notify_one();
  if (reader) chunk_free_.notify_one();
}

void ParallelDecoder::finish() {
  {
    Lock lock(mutex_);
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
