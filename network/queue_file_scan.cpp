/*
 * Cuts a file that arrives in pieces into lines and applies each line to the queue state as soon
 * as its end is seen. A line split between pieces is gathered in partial_; one past the bound is
 * dropped up to its end, with its bytes still counted. Messages join the back of waiting_ and
 * acknowledgements remove from its front, which works because accepted ids strictly increase.
 */
#include "network/queue_file_scan.h"

#include <cstdint>

namespace vorn::network {
namespace {
constexpr std::size_t kRecordHead = 64;  // a record's bytes beyond its payload, and more
}

void QueueFileScan::feed(std::string_view bytes) {
  // A line longer than the bound holds no message that could be kept: it is
  // damage, the same whether it comes in one piece or in several.
  // (No bound, SIZE_MAX, must not wrap round to a small one.)
  const std::size_t longest = limit_ > SIZE_MAX - kRecordHead ? SIZE_MAX : limit_ + kRecordHead;
  // n is compared first so that longest - n can't wrap below zero.
  const auto too_long = [&](std::size_t n) { return n > longest || partial_.size() > longest - n; };
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) {
      if (skipping_ || too_long(bytes.size())) {
        skipped_ += partial_.size() + bytes.size();
        partial_.clear();
        skipping_ = true;
      } else {
        partial_.append(bytes);
      }
      return;
    }
    // Damaged lines count here too, so whole_ stays a position in the file.
    whole_ += skipped_ + partial_.size() + end + 1;
    skipped_ = 0;
    if (skipping_ || too_long(end)) {
      skipping_ = false;
      partial_.clear();
      ++damaged_;
    } else if (partial_.empty()) {
      line(bytes.substr(0, end));
    } else {
      partial_.append(bytes.substr(0, end));
      line(partial_);
      partial_.clear();
    }
    bytes.remove_prefix(end + 1);
  }
}

void QueueFileScan::line(std::string_view text) {
  const QueueRecord r = parse_queue_record(text);
  switch (r.type) {
    case QueueRecord::Type::Bad:
      ++damaged_;
      return;
    case QueueRecord::Type::Acknowledgement:
      if (r.id > last_id_) {
        ++damaged_;
        return;
      }
      if (r.id <= acked_) return;
      acked_ = r.id;
      while (!waiting_.empty() && waiting_.front().id <= acked_) {
        record_bytes_ -= message_record_size(waiting_.front().id, waiting_.front().payload.size());
        waiting_.pop_front();
      }
      return;
    case QueueRecord::Type::Message: {
      if (r.id <= last_id_) {
        ++damaged_;
        return;
      }
      // Raised before the bound is checked, so that an acknowledgement of a left-out message is
      // still accepted.
      last_id_ = r.id;
      const std::size_t size = message_record_size(r.id, r.payload.size());
      if (record_bytes_ + size > limit_) {
        if (!left_out_.empty() && left_out_.back().second + 1 == r.id)
          left_out_.back().second = r.id;
        else
          left_out_.emplace_back(r.id, r.id);
        return;
      }
      record_bytes_ += size;
      waiting_.push_back({r.id, static_cast<TopicKind>(r.kind), std::string(r.payload)});
      return;
    }
  }
}

// Counts the part of each range above acked_: range 5 to 9 with acked_ at 6 gives 9 - 7 + 1 = 3.
long QueueFileScan::lost() const {
  long n = 0;
  for (const auto& [first, last] : left_out_)
    if (last > acked_) n += static_cast<long>(last - std::max(first, acked_ + 1) + 1);
  return n;
}

}  // namespace vorn::network
