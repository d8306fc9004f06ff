#pragma once
// The messages of one station waiting for the broker's acknowledgement,
// kept in order in memory and in a file of the working directory, so that
// what the broker has not taken survives a broker that is away and a
// station that restarts (even killed): a message's record is on the disk
// before the message is handed on, and the next start finds the file again
// and sends what it holds first. Plain C++, no Qt.
//
// The file follows the journal's rules: created create-only, appended
// without following a link, only while it is the file this queue created or
// found (device and inode), never a FIFO, device or directory put in its
// place. A file that cannot be written never stops anything: the messages
// stay in memory (error() says so) and the file is written again once it can.
//
// The file is bounded: it holds at most `limit_bytes` of records. What the
// broker acknowledged is given back by writing the waiting messages to a new
// file that takes the old one's name (at once by rename, so that a station
// killed at any moment leaves one whole file): when the acknowledged part is
// at least 1 MiB and as large as what waits, or when a new message would
// pass the bound. Records: see queue_record.h.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "network/queue_record.h"

namespace vorn::network {

class DiskQueue {
 public:
  // The bound of the file (its records' bytes); a message past it is not
  // kept and is counted lost.
  static constexpr std::size_t kDefaultLimitBytes = std::size_t{64} << 20;

  explicit DiskQueue(std::string path, std::size_t limit_bytes = kDefaultLimitBytes);
  ~DiskQueue();
  DiskQueue(const DiskQueue&) = delete;
  DiskQueue& operator=(const DiskQueue&) = delete;

  // The file's name for a flight and a station ('@' is in no valid name).
  static std::string file_name(std::string_view flight, std::string_view station);

  // Reads the messages that a previous run left unacknowledged, whatever the
  // file's size. Something other than a regular file under the name is left
  // alone (the queue stays in memory; error() tells). Returns how many were found.
  std::size_t open();

  // Keeps a message and writes its record to the disk; false when the bound
  // is reached (counted in lost()).
  bool push(TopicKind kind, std::string payload);
  // Writes the records that wait for the disk (after a failure); never raises.
  void flush() { write_pending(); }
  // The broker took message `id`: it and every earlier one leave the queue.
  // (The messages go out in order, so an acknowledgement covers those before it.)
  void acknowledge_up_to(std::uint64_t id);

  // What waits, oldest first (including what is sent and not yet acknowledged).
  const std::deque<QueuedMessage>& waiting() const { return waiting_; }
  std::size_t waiting_bytes() const { return waiting_bytes_; }  // their payloads
  std::size_t file_bytes() const { return static_cast<std::size_t>(size_); }  // on the disk now
  long lost() const { return lost_; }
  long damaged() const { return damaged_; }  // records of the file read at open() that did not read
  long rewrites() const { return rewrites_; }
  bool failing() const { return failing_; }
  const std::string& error() const { return error_; }  // the last failure, French; empty when none
  const std::string& path() const { return path_; }

  // Writes what waits for the disk, its acknowledgements, checks the file is
  // still this queue's, and gives back the acknowledged part when it grew
  // large. Never raises.
  void maintain();

 private:
  bool write_pending();
  bool write_all(int fd, std::string_view bytes, int& err);
  bool rewrite();
  bool still_ours();
  void set_replaced();
  void fail(const std::string& what, int err);
  void close_file();

  std::string path_;
  std::size_t limit_;
  std::size_t compact_at_;
  std::deque<QueuedMessage> waiting_;
  std::size_t waiting_bytes_ = 0;
  std::size_t live_bytes_ = 0;      // records of the waiting messages
  std::size_t dead_bytes_ = 0;      // the rest of the file's records (acknowledged ones, acknowledgements)
  std::uint64_t next_id_ = 1;
  std::uint64_t acked_ = 0;         // every id up to it is acknowledged
  std::uint64_t acked_on_disk_ = 0; // the last acknowledgement record written
  std::string unwritten_;           // records not yet on disk, in order
  bool needs_rewrite_ = false;      // the file lacks records: written anew from what waits
  int fd_ = -1;
  bool have_file_ = false;          // device_ and inode_ name the file under path_
  dev_t device_ = 0;
  ino_t inode_ = 0;
  off_t size_ = 0;         // bytes of whole records in the file
  bool replaced_ = false;  // something else stands under the name: memory only
  bool failing_ = false;
  long lost_ = 0;
  long damaged_ = 0;
  long rewrites_ = 0;
  std::string error_;
};

}  // namespace vorn::network
