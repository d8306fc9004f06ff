#pragma once
// The reader of a waiting queue's file, fed in pieces of any size (a file
// of any size is read in bounded memory): what it finds waiting is what the
// messages left once every acknowledgement is applied.
//
// A record that does not read (damaged on the disk, or torn at the end of
// the file) is skipped and costs only itself: a message id that does not
// increase, or an acknowledgement of an id not written before it, is taken
// for damage too. Messages past `limit_bytes` of records (the queue's bound)
// are not kept; those not acknowledged later are counted lost.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "network/queue_record.h"

namespace vorn::network {

class QueueFileScan {
 public:
  explicit QueueFileScan(std::size_t limit_bytes) : limit_(limit_bytes) {}

  // A last line without its line end (a torn write) is never taken.
  void feed(std::string_view bytes);

  std::deque<QueuedMessage>& waiting() { return waiting_; }
  std::size_t record_bytes() const { return record_bytes_; }  // of the waiting, as written again
  std::uint64_t acknowledged() const { return acked_; }
  std::uint64_t last_id() const { return last_id_; }
  std::uint64_t whole_bytes() const { return whole_; }  // the file's bytes up to its last line end
  long damaged() const { return damaged_; }
  long lost() const;  // messages left out for the bound and not acknowledged after
  bool torn() const { return !partial_.empty() || skipping_; }

 private:
  void line(std::string_view text);

  std::size_t limit_;
  std::string partial_;  // a line that goes on in the next piece
  bool skipping_ = false;     // in a line too long to keep, up to its end
  std::uint64_t skipped_ = 0; // its bytes so far
  std::deque<QueuedMessage> waiting_;
  std::size_t record_bytes_ = 0;
  std::uint64_t acked_ = 0;
  std::uint64_t last_id_ = 0;
  std::uint64_t whole_ = 0;
  long damaged_ = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> left_out_;  // id ranges, increasing
};

}  // namespace vorn::network
