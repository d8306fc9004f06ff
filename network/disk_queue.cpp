#include "network/disk_queue.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "network/queue_file_scan.h"

namespace vorn::network {
namespace {

// The journal's flags: create-only, append without following a link, never
// waiting on a FIFO nor taking a terminal put in the file's place.
constexpr int kAppendFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr int kCreateFlags = O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The acknowledged part of the file is given back once it reaches this (and
// what waits is no larger, so that writing the file again costs no more
// than what was appended since the last time).
constexpr std::size_t kCompactBytes = std::size_t{1} << 20;
// Pieces in which the file is read and written again.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

const char* const kReplacedText = " (elle reste en mémoire)";

}  // namespace

DiskQueue::DiskQueue(std::string path, std::size_t limit_bytes)
    : path_(std::move(path)), limit_(limit_bytes), compact_at_(std::min(kCompactBytes, limit_bytes / 8 + 1)) {}

// The last pass tries to write the latest acknowledgement too, so that the next run does not send
// again what the broker took.
DiskQueue::~DiskQueue() {
  maintain();
  close_file();
}

std::string DiskQueue::file_name(std::string_view flight, std::string_view station) {
  return "vorn-net_" + std::string(flight) + "@" + std::string(station) + ".queue";
}

void DiskQueue::close_file() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void DiskQueue::fail(const std::string& what, int err) {
  failing_ = true;
  error_ = what + " " + path_ + ": " + std::strerror(err) + kReplacedText;
}

void DiskQueue::set_replaced() {
  close_file();
  have_file_ = false;
  replaced_ = true;
  failing_ = true;
  error_ = "file d'attente remplacée par un autre fichier: " + path_ + kReplacedText;
  unwritten_.clear();
}

std::size_t DiskQueue::open() {
  const int rfd = ::open(path_.c_str(), kReadFlags);
  if (rfd < 0) {
    if (errno == ENOENT) return 0;  // nothing left by an earlier run: the file comes with the first message
    replaced_ = true;
    fail("file d'attente laissée de côté (lien ou fichier illisible):", errno);
    return 0;
  }
  struct stat st {};
  if (::fstat(rfd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(rfd);
    replaced_ = true;
    failing_ = true;
    error_ = "file d'attente laissée de côté (pas un fichier ordinaire): " + path_;
    return 0;
  }
  QueueFileScan scan(limit_);
  std::string piece(kPieceBytes, '\0');
  for (;;) {
    const ssize_t n = ::read(rfd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    scan.feed(std::string_view(piece.data(), static_cast<std::size_t>(n)));
  }
  ::close(rfd);

  waiting_ = std::move(scan.waiting());
  for (const QueuedMessage& m : waiting_) waiting_bytes_ += m.payload.size();
  live_bytes_ = scan.record_bytes();
  next_id_ = std::max(scan.last_id(), scan.acknowledged()) + 1;
  acked_ = acked_on_disk_ = scan.acknowledged();
  lost_ += scan.lost();
  damaged_ = scan.damaged();
  device_ = st.st_dev;
  inode_ = st.st_ino;
  have_file_ = true;
  size_ = static_cast<off_t>(scan.whole_bytes());
  dead_bytes_ = static_cast<std::size_t>(size_) - std::min(live_bytes_, static_cast<std::size_t>(size_));

  // A file with more than what waits (acknowledged or damaged records, old
  // records, a torn end) is written anew; one that holds just what waits
  // is appended to (no link followed, the same inode).
  if (dead_bytes_ > 0 || scan.torn() || scan.lost() > 0 || static_cast<std::size_t>(size_) != live_bytes_) {
    needs_rewrite_ = true;
    write_pending();
    return waiting_.size();
  }
  fd_ = ::open(path_.c_str(), kAppendFlags);
  struct stat now {};
  if (fd_ < 0 || ::fstat(fd_, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
    set_replaced();
    error_ = "file d'attente remplacée pendant sa lecture: " + path_ + kReplacedText;
  }
  return waiting_.size();
}

bool DiskQueue::push(TopicKind kind, std::string payload) {
  const std::size_t size = message_record_size(next_id_, payload.size());
  if (live_bytes_ + size > limit_) {
    ++lost_;
    return false;
  }
  // Past the bound with the acknowledged part, the file is written anew
  // without it; when that part is small the message is not worth it.
  const bool over = static_cast<std::size_t>(size_) + unwritten_.size() + size > limit_;
  if (over && !replaced_ && !needs_rewrite_ && dead_bytes_ < compact_at_ && fd_ >= 0) {
    ++lost_;
    return false;
  }
  waiting_bytes_ += payload.size();
  live_bytes_ += size;
  waiting_.push_back({next_id_++, kind, std::move(payload)});
  if (replaced_) return true;
  if (over) needs_rewrite_ = true;
  if (!needs_rewrite_) append_message_record(unwritten_, waiting_.back().id, static_cast<char>(kind), waiting_.back().payload);
  // While the disk fails, writing is tried again by maintain() only.
  if (!failing_) write_pending();
  return true;
}

void DiskQueue::acknowledge_up_to(std::uint64_t id) {
  if (id <= acked_) return;
  acked_ = id;
  while (!waiting_.empty() && waiting_.front().id <= id) {
    const QueuedMessage& m = waiting_.front();
    const std::size_t size = message_record_size(m.id, m.payload.size());
    waiting_bytes_ -= m.payload.size();
    live_bytes_ -= size;
    dead_bytes_ += size;
    waiting_.pop_front();
  }
}

bool DiskQueue::write_all(int fd, std::string_view bytes, int& err) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The name is this queue's file still, or free when it has none.
bool DiskQueue::still_ours() {
  struct stat st {};
  if (::lstat(path_.c_str(), &st) != 0) return errno == ENOENT;
  return have_file_ && st.st_dev == device_ && st.st_ino == inode_ && S_ISREG(st.st_mode);
}

bool DiskQueue::rewrite() {
  if (!still_ours()) {
    set_replaced();
    return false;
  }
  if (waiting_.empty()) {  // nothing waits: no file at all
    if (have_file_) ::unlink(path_.c_str());
    close_file();
    have_file_ = false;
    size_ = 0;
  } else {
    // The new file is made next to the old one and takes its name at once.
    // A name left by a station killed during a rewrite is its own leftover.
    const std::string fresh = path_ + ".new";
    struct stat st {};
    if (::lstat(fresh.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(fresh.c_str());
    const int nfd = ::open(fresh.c_str(), kCreateFlags, 0644);
    if (nfd < 0) {
      fail("création impossible de", errno);
      return false;
    }
    std::string piece;
    off_t written = 0;
    int err = 0;
    bool ok = true;
    for (std::size_t i = 0; ok && i < waiting_.size(); ++i) {
      const QueuedMessage& m = waiting_[i];
      append_message_record(piece, m.id, static_cast<char>(m.kind), m.payload);
      if (piece.size() >= kPieceBytes || i + 1 == waiting_.size()) {
        ok = write_all(nfd, piece, err);
        written += static_cast<off_t>(piece.size());
        piece.clear();
      }
    }
    struct stat made {};
    if (ok && ::fstat(nfd, &made) != 0) ok = false, err = errno;
    if (ok && ::rename(fresh.c_str(), path_.c_str()) != 0) ok = false, err = errno;
    if (!ok) {
      ::close(nfd);
      ::unlink(fresh.c_str());
      fail("écriture impossible de", err);
      return false;
    }
    close_file();
    fd_ = nfd;
    device_ = made.st_dev;
    inode_ = made.st_ino;
    have_file_ = true;
    size_ = written;
  }
  ++rewrites_;
  needs_rewrite_ = false;
  unwritten_.clear();
  dead_bytes_ = 0;
  acked_on_disk_ = acked_;
  failing_ = false;
  error_.clear();
  return true;
}

bool DiskQueue::write_pending() {
  if (replaced_) return false;
  if (needs_rewrite_) return rewrite();
  if (unwritten_.empty()) return true;
  if (fd_ < 0) {
    if (!still_ours()) {  // another file took the name
      set_replaced();
      return false;
    }
    fd_ = ::open(path_.c_str(), have_file_ ? kAppendFlags : kCreateFlags, 0644);
    if (fd_ < 0) {
      if (errno == EEXIST) {
        set_replaced();
        return false;
      }
      fail("création impossible de", errno);
      return false;
    }
    struct stat st {};
    ::fstat(fd_, &st);
    device_ = st.st_dev;
    inode_ = st.st_ino;
    if (!have_file_) size_ = 0;
    have_file_ = true;
  }
  int err = 0;
  if (!write_all(fd_, unwritten_, err)) {
    // A record half written is taken back, so the file holds whole records
    // only; when it cannot be, the file is written anew later.
    if (::ftruncate(fd_, size_) != 0) needs_rewrite_ = true;
    fail("écriture impossible de", err);
    return false;
  }
  size_ += static_cast<off_t>(unwritten_.size());
  unwritten_.clear();
  failing_ = false;
  error_.clear();
  return true;
}

void DiskQueue::maintain() {
  if (replaced_) return;
  if (fd_ >= 0) {
    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0) {
      if (errno == ENOENT) {  // deleted or moved away: made again with what waits
        close_file();
        have_file_ = false;
        size_ = 0;
        needs_rewrite_ = true;
      }
    } else if (st.st_dev != device_ || st.st_ino != inode_ || !S_ISREG(st.st_mode)) {
      set_replaced();
      return;
    }
  }
  if (!needs_rewrite_ && acked_ > acked_on_disk_ && (fd_ >= 0 || !unwritten_.empty())) {
    if (dead_bytes_ >= compact_at_ && dead_bytes_ >= live_bytes_) {
      needs_rewrite_ = true;
    } else {
      const std::size_t before = unwritten_.size();
      append_ack_record(unwritten_, acked_);
      dead_bytes_ += unwritten_.size() - before;
      acked_on_disk_ = acked_;
    }
  }
  write_pending();
}

}  // namespace vorn::network
