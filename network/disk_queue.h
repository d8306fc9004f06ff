#pragma once
// The messages of one station waiting for the broker's acknowledgement,
// kept in order in memory and in a file of the working directory, so that
// what the broker has not taken survives a broker that is away and a
// station that restarts: the next start finds the file again and sends what
// it holds first. Plain C++, no Qt.
//
// The file follows the journal's rules: created create-only, appended
// without following a link, only while it is the file this queue created or
// found (device and inode), never a FIFO, device or directory put in its
// place. A file that cannot be written never stops anything: the messages
// stay in memory and the file is written again once it can be.
//
// The file is text, one record a line: "E <id> <topic kind> <payload>" for a
// message (payloads hold no line end), "A <id>" once every message up to
// that id is acknowledged. A torn last line (the station stopped in the
// middle of a write) is ignored.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vorn::network {

enum class TopicKind : char { Lines = 'L', Records = 'R' };

struct QueuedMessage {
  std::uint64_t id = 0;  // increasing in the file, across restarts
  TopicKind kind = TopicKind::Lines;
  std::string payload;
};

class DiskQueue {
 public:
  // The bound of the messages kept (their payload bytes); a message past it
  // is not kept and is counted lost.
  static constexpr std::size_t kDefaultLimitBytes = std::size_t{64} << 20;

  explicit DiskQueue(std::string path, std::size_t limit_bytes = kDefaultLimitBytes);
  ~DiskQueue();
  DiskQueue(const DiskQueue&) = delete;
  DiskQueue& operator=(const DiskQueue&) = delete;

  // The file's name for a flight and a station ('@' is in no valid name).
  static std::string file_name(std::string_view flight, std::string_view station);

  // Reads the messages that a previous run left unacknowledged. Something
  // other than a regular file under the name is left alone (the queue stays
  // in memory; error() tells). Returns how many were found.
  std::size_t open();

  // Keeps a message; false when the bound is reached (counted in lost()).
  // Its record goes to the disk with the next flush(), or at once when many
  // wait (a write a message would cost as much as the rest of its way).
  bool push(TopicKind kind, std::string payload);
  // Writes the records that wait for the disk; never raises.
  void flush() { write_pending(); }
  // The broker took message `id`: it and every earlier one leave the queue.
  // (The messages go out in order, so an acknowledgement covers those before it.)
  void acknowledge_up_to(std::uint64_t id);

  // What waits, oldest first (including what is sent and not yet acknowledged).
  const std::deque<QueuedMessage>& waiting() const { return waiting_; }
  std::size_t waiting_bytes() const { return waiting_bytes_; }
  long lost() const { return lost_; }
  bool failing() const { return failing_; }
  const std::string& error() const { return error_; }  // the last failure, French; empty when none
  const std::string& path() const { return path_; }

  // Writes what waits for the disk, checks the file is still this queue's,
  // and starts a new file once everything is acknowledged and it grew large.
  // Never raises.
  void maintain();

 private:
  void append_record(std::string_view record);
  bool write_pending();
  bool ensure_file();
  void rewrite_all();
  void fail(const std::string& what, int err);
  void close_file();

  std::string path_;
  std::size_t limit_;
  std::deque<QueuedMessage> waiting_;
  std::size_t waiting_bytes_ = 0;
  std::uint64_t next_id_ = 1;
  std::uint64_t acked_ = 0;         // every id up to it is acknowledged
  std::uint64_t acked_on_disk_ = 0; // the last "A" record written
  std::string unwritten_;           // records not yet on disk, in order
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  off_t size_ = 0;         // bytes of whole records in the file
  bool replaced_ = false;  // something else stands under the name: memory only
  bool failing_ = false;
  long lost_ = 0;
  std::string error_;
};

}  // namespace vorn::network
