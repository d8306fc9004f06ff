#pragma once
// Journals decoded on several threads, the output written in order.
//
// A journal that is a regular file is read by the worker threads themselves,
// each chunk at its offset (positional_read.h); any other (a pipe, standard
// input) is read by the calling thread and cut into chunks right after a CR.
// Worker threads decode the chunks (decode_chunk), one of them at a time
// runs the sequencer over them in order, the workers format them when the
// output can be formatted piece by piece (ChunkFormatter), and one of them at
// a time writes them in order (ChunkOutput::write). At most a fixed number of
// chunks are on their way at once, so the memory does not grow with the
// journal (the reader waits).
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <utility>
#include <vector>

#include "tools/vorn-decode/chunk_decode.h"
#include "tools/vorn-decode/positional_read.h"

namespace vcl {
class TextReader;
}

namespace vorn::decode {

// The decoder's mutex: held for a few hundred nanoseconds at a time, by up
// to sixteen threads at once, it spins a little before its waiters sleep
// (a sleep and a wake-up cost microseconds each in a virtual machine).
class BriefMutex {
 public:
  BriefMutex();
  ~BriefMutex() { pthread_mutex_destroy(&m_); }
  BriefMutex(const BriefMutex&) = delete;
  BriefMutex& operator=(const BriefMutex&) = delete;
  void lock() { pthread_mutex_lock(&m_); }
  bool try_lock() { return pthread_mutex_trylock(&m_) == 0; }
  void unlock() { pthread_mutex_unlock(&m_); }

 private:
  pthread_mutex_t m_;
};

// The part of an output that runs on a worker thread (one per thread): makes
// the chunk's output (DecodedChunk::output, kind_output, summary) from its
// records (deliver).
class ChunkFormatter {
 public:
  virtual ~ChunkFormatter() = default;
  virtual void format(DecodedChunk& c) = 0;
};

class ChunkOutput {
 public:
  virtual ~ChunkOutput() = default;
  // A formatter for one worker thread, or nothing when the records go to
  // write() alone. Called on the worker threads, at once.
  virtual std::unique_ptr<ChunkFormatter> formatter() { return nullptr; }
  // One chunk at a time, in order: writes what the formatter made, or hands
  // the records on (deliver).
  virtual void write(DecodedChunk& c) = 0;
};

struct ParallelOptions {
  int jobs = 1;                       // worker threads
  std::size_t chunk_bytes = 0;        // bytes of a chunk (0: 128 KB)
  bool each = false;                  // each journal a flight of its own
  bool projection = true;             // the GGA fixes' UTM values and distances (StationCore::set_projection)
  // An output whose one writer is slower than the threads (SQLite) keeps
  // every chunk on its way waiting, each holding several times its bytes:
  // it asks for fewer chunks, which costs it no speed.
  bool slow_writer = false;
};

class ParallelDecoder {
 public:
  ParallelDecoder(ChunkOutput& output, ParallelOptions options);
  ~ParallelDecoder();
  ParallelDecoder(const ParallelDecoder&) = delete;
  ParallelDecoder& operator=(const ParallelDecoder&) = delete;

  // Reads a journal through `reader` (on the calling thread) and hands its
  // chunks on; returns once the last of them is on its way. A read error
  // (vcl::EInOutError) goes up after the whole lines read so far were handed
  // on, as the journal's end.
  void decode(vcl::TextReader& reader, const JournalInfo& info);
  // The same for a journal whose bytes the worker threads read themselves,
  // at their chunks' offsets; returns once every chunk is read. A read error
  // goes up the same way.
  void decode(PositionalSource& source, const JournalInfo& info);
  // Waits until every chunk is written; raises what a worker or the output
  // raised (the first of it), after which nothing more was written.
  void finish();

  std::size_t chunk_bytes() const { return chunk_bytes_; }

 private:
  // The journal being read by the workers, chunk after chunk.
  struct PositionalJournal {
    PositionalSource& source;
    std::shared_ptr<const JournalInfo> info;
    long first_seq = 0;
    std::uint64_t chunks = 0;
    std::uint64_t claimed = 0;         // chunks taken by a worker (under the mutex)
    std::atomic<std::uint64_t> read{0};  // chunks whose reading is over
    std::uint64_t failed_at = UINT64_MAX;  // the first chunk whose reading failed
    std::exception_ptr read_error;     // its error
  };

  DecodedChunk* take_chunk();
  DecodedChunk* free_chunk();  // a chunk to fill, or nothing when max_in_flight_ are on their way
  bool can_claim() const;
  void submit(DecodedChunk* c);
  void read_claimed(PositionalJournal& p, std::uint64_t k, DecodedChunk& c);
  bool dropped(long seq) const;
  void work(ChunkFormatter* formatter);
  using Lock = std::unique_lock<BriefMutex>;
  bool sequence(Lock& lock, DecodedChunk* mine);
  void write_in_order(Lock& lock);
  // Unlocks, then wakes the workers and the reader that the changes made
  // under the lock gave work to (waking them with the lock held would only
  // make them wait for it).
  void unlock_and_wake(Lock& lock);
  void fail(std::exception_ptr e);

  ChunkOutput& output_;
  ParallelOptions options_;
  std::size_t chunk_bytes_;
  std::size_t max_in_flight_;

  BriefMutex mutex_;
  std::condition_variable_any work_ready_, chunk_free_, all_written_, journal_read_;
  int work_wakes_ = 0;       // workers to wake at the next unlock_and_wake
  bool reader_wake_ = false;  // the reader to wake there (a chunk is free)
  std::shared_ptr<PositionalJournal> positional_;  // its chunks are being claimed
  // The chunks past a read error: by the end of their journal's seq, the
  // seq of the chunk that failed (the chunks after it are dropped).
  std::map<long, long> dropped_;
  std::deque<DecodedChunk*> to_decode_, to_format_;
  // The chunks waiting for their turn, by seq: the chunks on their way have
  // seqs from the next one to write on, fewer than max_in_flight_ of them
  // (they are taken in order, each one when there is room), so that each
  // has a slot of its own at seq % max_in_flight_, and nothing is allocated.
  class Turns {
   public:
    void resize(std::size_t n) { slots_.assign(n, nullptr); }
    void put(DecodedChunk* c) { slots_[static_cast<std::size_t>(c->seq) % slots_.size()] = c; }
    // The chunk of `seq` when it is there, taken out.
    DecodedChunk* take(long seq) {
      DecodedChunk*& slot = slots_[static_cast<std::size_t>(seq) % slots_.size()];
      if (!slot || slot->seq != seq) return nullptr;
      return std::exchange(slot, nullptr);
    }

   private:
    std::vector<DecodedChunk*> slots_;
  };
  Turns decoded_, formatted_;
  std::vector<std::unique_ptr<DecodedChunk>> chunks_;  // every chunk made
  std::vector<DecodedChunk*> free_;
  long next_seq_ = 0, next_sequenced_ = 0, next_written_ = 0;
  bool formatting_ = false;  // the output has formatters: chunks are formatted before they are written
  bool sequencing_ = false, writing_ = false, stopping_ = false;
  std::exception_ptr error_;
  ChunkSequencer sequencer_;
  std::vector<std::thread> workers_;
};

}  // namespace vorn::decode
