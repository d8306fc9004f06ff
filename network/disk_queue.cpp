/*
 * Holds messages in a deque in id order and mirrors them to a text file. The deque is what counts:
 * push() and acknowledge_up_to() change it at once, while records gather in unwritten_ until
 * write_pending() moves them to the file. open() comes before the first push(), because it sets
 * the next id and the acknowledged mark. maintain() has to be called now and then, since
 * acknowledgements are written and a vanished file is noticed there. Once replaced_ is set nothing
 * clears it, and the queue lives in memory.
 */
#include "network/disk_queue.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::network {
namespace {

// The journal's flags: create-only, append without following a link, never
// waiting on a FIFO nor taking a terminal put in the file's place.
constexpr int kAppendFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr int kCreateFlags = O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Once everything is acknowledged, a file past this size is started anew.
constexpr off_t kRestartFileBytes = off_t{1} << 20;
// Records waiting for the disk past this are written at once.
constexpr std::size_t kWriteAtBytes = 64 * 1024;
// A queue file past this is not a queue this station wrote.
constexpr off_t kLargestFile = off_t{1} << 30;

// Takes the whole text or nothing: "12" gives 12, while "", "12x", "-1" and a value beyond 64 bits
// give nullopt.
std::optional<std::uint64_t> number_of(std::string_view s) {
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Id 12 of kind Lines with payload "abc" gives "E 12 L abc". The line end comes last, so a record
// cut short has none and open() can drop it.
std::string message_record(const QueuedMessage& m) {
  std::string r = "E ";
  r += std::to_string(m.id);
  r.push_back(' ');
  r.push_back(static_cast<char>(m.kind));
  r.push_back(' ');
  r += m.payload;
  r.push_back('\n');
  return r;
}

}  // namespace

DiskQueue::DiskQueue(std::string path, std::size_t limit_bytes) : path_(std::move(path)), limit_(limit_bytes) {}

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
  error_ = what + " " + path_ + ": " + std::strerror(err);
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
  if (::fstat(rfd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLargestFile) {
    ::close(rfd);
    replaced_ = true;
    failing_ = true;
    error_ = "file d'attente laissée de côté (pas un fichier ordinaire, ou trop grand): " + path_;
    return 0;
  }
  std::string text;
  text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(rfd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(rfd);
  text.resize(got);

  // Whole lines only: a torn last one is cut off below.
  const std::size_t whole = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
  std::deque<QueuedMessage> found;
  std::uint64_t acked = 0, last_id = 0;
  for (std::size_t at = 0; at < whole;) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (line.size() > 2 && line.substr(0, 2) == "A ") {
      if (const auto id = number_of(line.substr(2))) acked = std::max(acked, *id);
      continue;
    }
    // The shortest record, "E 1 L " with an empty payload, has six characters. In "E 12 L abc" the
    // second blank is at 4, the kind at 5 and the payload starts at 7. A line that does not fit is
    // skipped.
    if (line.size() < 6 || line.substr(0, 2) != "E ") continue;
    const std::size_t blank = line.find(' ', 2);
    if (blank == std::string_view::npos || blank + 2 >= line.size() || line[blank + 2] != ' ') continue;
    const auto id = number_of(line.substr(2, blank - 2));
    const char kind = line[blank + 1];
    // Ids must rise strictly, which drops id 0 and repeated records and keeps waiting_ sorted for
    // acknowledge_up_to().
    if (!id || *id <= last_id || (kind != 'L' && kind != 'R')) continue;
    last_id = *id;
    found.push_back({*id, static_cast<TopicKind>(kind), std::string(line.substr(blank + 3))});
  }
  next_id_ = last_id + 1;
  acked_ = acked_on_disk_ = acked;
  for (QueuedMessage& m : found) {
    if (m.id <= acked) continue;
    if (waiting_bytes_ + m.payload.size() > limit_) {
      ++lost_;
      continue;
    }
    waiting_bytes_ += m.payload.size();
    waiting_.push_back(std::move(m));
  }

  // Go on appending to that same file (no link followed, the same inode).
  fd_ = ::open(path_.c_str(), kAppendFlags);
  struct stat now {};
  // The name was opened twice; the same device and inode show that the descriptor for appending is
  // on the file just read.
  if (fd_ < 0 || ::fstat(fd_, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
    close_file();
    replaced_ = true;
    failing_ = true;
    error_ = "file d'attente remplacée pendant sa lecture: " + path_;
    return waiting_.size();
  }
  device_ = now.st_dev;
  inode_ = now.st_ino;
  size_ = static_cast<off_t>(whole);
  // With 40 bytes of whole lines in a file of 47, the last 7 are cut off, so that the next record
  // starts on its own line.
  if (static_cast<off_t>(now.st_size) != size_ && ::ftruncate(fd_, size_) != 0) fail("écriture impossible de", errno);
  return waiting_.size();
}

// With a limit of 100 and 90 bytes waiting, a payload of 10 is kept and one of 11 is lost. A
// refused message uses up no id.
bool DiskQueue::push(TopicKind kind, std::string payload) {
  if (waiting_bytes_ + payload.size() > limit_) {
    ++lost_;
    return false;
  }
  waiting_bytes_ += payload.size();
  waiting_.push_back({next_id_++, kind, std::move(payload)});
  if (!replaced_) {
    unwritten_ += message_record(waiting_.back());
    if (unwritten_.size() >= kWriteAtBytes) write_pending();
  }
  return true;
}

// Changes memory only; maintain() writes the mark later, so acknowledgements of 10, 20 and 30
// between two calls cost one "A 30". An id already covered does nothing.
void DiskQueue::acknowledge_up_to(std::uint64_t id) {
  if (id <= acked_) return;
  acked_ = id;
  while (!waiting_.empty() && waiting_.front().id <= id) {
    waiting_bytes_ -= waiting_.front().payload.size();
    waiting_.pop_front();
  }
}

// Meant for a file begun anew: it holds unacknowledged messages only, so it needs no "A" record
// and the mark counts as written.
void DiskQueue::rewrite_all() {
  unwritten_.clear();
  for (const QueuedMessage& m : waiting_) unwritten_ += message_record(m);
  acked_on_disk_ = acked_;
}

bool DiskQueue::ensure_file() {
  if (fd_ >= 0) return true;
  fd_ = ::open(path_.c_str(), kCreateFlags, 0644);
  if (fd_ < 0) {
    if (errno == EEXIST) {  // something else took the name: leave it alone
      replaced_ = true;
      failing_ = true;
      error_ = "file d'attente remplacée par un autre fichier: " + path_ + " (elle reste en mémoire)";
      unwritten_.clear();
      return false;
    }
    fail("création impossible de", errno);
    return false;
  }
  struct stat st {};
  ::fstat(fd_, &st);
  device_ = st.st_dev;
  inode_ = st.st_ino;
  size_ = 0;
  return true;
}

bool DiskQueue::write_pending() {
  if (replaced_ || unwritten_.empty()) return !replaced_;
  if (!ensure_file()) return false;
  std::size_t done = 0;
  while (done < unwritten_.size()) {
    const ssize_t n = ::write(fd_, unwritten_.data() + done, unwritten_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved now, because the ftruncate() below may change errno. A write that returns 0 sets no
      // errno and is reported as a full disk.
      const int err = n < 0 ? errno : ENOSPC;
      // A record half written is taken back, so the file holds whole records only.
      if (done > 0 && ::ftruncate(fd_, size_) != 0) {
        close_file();
        rewrite_all();
      }
      fail("écriture impossible de", err);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  size_ += static_cast<off_t>(done);
  unwritten_.clear();
  failing_ = false;
  error_.clear();
  return true;
}

void DiskQueue::maintain() {
  if (replaced_) return;
  if (fd_ >= 0) {
    struct stat st {};
    // lstat() looks at the name itself, so a link put there shows as another file. Without this
    // check, writes would go on into a deleted file that the next start cannot find.
    if (::lstat(path_.c_str(), &st) != 0) {
      if (errno == ENOENT) {  // deleted or moved away: made again with what waits
        close_file();
        rewrite_all();
      }
    } else if (st.st_dev != device_ || st.st_ino != inode_ || !S_ISREG(st.st_mode)) {
      close_file();
      replaced_ = true;
      failing_ = true;
      error_ = "file d'attente remplacée par un autre fichier: " + path_ + " (elle reste en mémoire)";
      unwritten_.clear();
      return;
    }
  }
  // An acknowledgement alone does not create a file.
  if (acked_ > acked_on_disk_ && (fd_ >= 0 || !unwritten_.empty())) {
    unwritten_ += "A " + std::to_string(acked_) + "\n";
    acked_on_disk_ = acked_;
  }
  write_pending();
  if (waiting_.empty() && unwritten_.empty() && fd_ >= 0 && size_ > kRestartFileBytes) {
    struct stat st {};
    // The name is compared once more, so that another file standing there is not deleted. The next
    // record to be written makes the new file.
    if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) ::unlink(path_.c_str());
    close_file();
  }
}

}  // namespace vorn::network
