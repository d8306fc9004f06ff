#include "app/journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

#include "text/file_rules.h"
#include "text/errors.h"
#include "text/text_file.h"

namespace vorn {
namespace {

std::string io_message(const char* what, const std::string& path, int err) {
  return std::string(what) + " \"" + path + "\": " + std::strerror(err);
}

}  // namespace

std::string Journal::name_base(std::string_view d) {
  std::string base;
  bool usable = d.size() >= 8;
  for (std::size_t pos : {1u, 2u, 4u, 5u, 7u, 8u}) {
    if (pos > d.size()) break;
    const unsigned char c = static_cast<unsigned char>(d[pos - 1]);
    if (c < 32 || c == '/' || c == '\\' || c == ':') usable = false;
    base.push_back(static_cast<char>(c));
  }
  if (usable) return base;
  // A short date text of fewer than eight characters, or one whose chosen
  // characters hold a separator that cannot stand in a file name (a date
  // written year first, 2026/12/21): the last six digits of the text.
  std::string digits;
  for (char c : d)
    if (c >= '0' && c <= '9') digits.push_back(c);
  if (digits.size() > 6) digits.erase(0, digits.size() - 6);
  return digits;
}

Journal::~Journal() {
  if (!name_.empty() || earlier_) flush();
}

// Creates `full` create-only and takes it as the journal's file (its device
// and inode, its header due); -1 with `err` set when it cannot be created.
int Journal::create_file(const std::string& full, int& err) {
  const int fd = ::open(full.c_str(), kCreateFlags, 0644);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    err = errno;
    ::close(fd);
    return -1;
  }
  device_ = st.st_dev;
  inode_ = st.st_ino;
  header_due_ = true;
  return fd;
}

std::string Journal::create(std::string_view short_date, std::string_view header, const std::string& directory) {
  return create_as(name_base(short_date), {}, header, directory);
}

std::string Journal::create_named(const std::string& name, std::string_view header, const std::string& directory) {
  return create_as({}, name, header, directory);
}

std::string Journal::create_as(std::string base, std::string fixed_name, std::string_view header,
                               const std::string& directory) {
  // The previous connection's journal gets one more chance to write what
  // waits; what still waits afterwards stays with that journal.
  flush();
  auto previous = std::make_unique<Journal>();
  hand_over(*previous);
  directory_ = directory;
  header_ = header;
  base_ = std::move(base);
  fixed_name_ = std::move(fixed_name);
  std::string name;
  int err = 0;
  const int fd = create_first_free(name, err);
  if (fd < 0) {
    // No room, no right to write: the caller's.
    previous->hand_over(*this);
    throw vcl::EInOutError(io_message("Impossible d'ouvrir", path_of(name), err), err);
  }
  name_ = name;
  if (!write_batch(fd, {})) {
    const std::string error = last_error_;
    const int code = last_code_;
    previous->hand_over(*this);
    throw vcl::EInOutError(error, code);
  }
  if (previous->waiting_lines() > 0 || previous->failing_) earlier_ = std::move(previous);
  return name;
}

// Moves this journal's whole state to `to` and leaves this one without a
// journal.
void Journal::hand_over(Journal& to) {
  to.name_ = std::exchange(name_, {});
  to.directory_ = std::exchange(directory_, {});
  to.header_ = std::exchange(header_, {});
  to.base_ = std::exchange(base_, {});
  to.fixed_name_ = std::exchange(fixed_name_, {});
  to.device_ = std::exchange(device_, 0);
  to.inode_ = std::exchange(inode_, 0);
  to.header_due_ = std::exchange(header_due_, false);
  to.waiting_ = std::exchange(waiting_, {});
  to.waiting_ends_ = std::exchange(waiting_ends_, {});
  to.waiting_limit_ = waiting_limit_;
  to.failing_ = std::exchange(failing_, false);
  to.moved_now_ = std::exchange(moved_now_, false);
  to.recreated_ = std::exchange(recreated_, false);
  to.replaced_name_ = std::exchange(replaced_name_, {});
  to.lost_ = std::exchange(lost_, 0);
  to.last_error_ = std::exchange(last_error_, {});
  to.last_code_ = std::exchange(last_code_, 0);
  to.earlier_ = std::exchange(earlier_, nullptr);
}

void Journal::fail(const char* what, const std::string& full, int err) {
  last_error_ = io_message(what, full, err);
  last_code_ = err;
}

// Opens the file this journal created, for appending: created again under
// its name when it has disappeared, the next free journal when something
// else stands there. -1 (last_error_ set) when nothing can be opened.
int Journal::open_own_file() {
  const std::string full = path();
  for (int look = 0; look < 4; ++look) {
    const int fd = ::open(full.c_str(), kAppendFlags);
    const int err = errno;
    if (fd >= 0) {
      struct stat st {};
      if (::fstat(fd, &st) != 0) {
        fail("Erreur d'\xE9" "criture", full, errno);
        ::close(fd);
        return -1;
      }
      if (S_ISREG(st.st_mode) && st.st_dev == device_ && st.st_ino == inode_) return fd;
      ::close(fd);  // another file took its place: left as it is
      return start_next_journal();
    }
    if (err == ENOENT) {
      // Deleted or moved away: made again under its name (when its
      // directory is still there).
      int cerr = 0;
      const int nfd = create_file(full, cerr);
      if (nfd >= 0) {
        recreated_ = true;
        moved_now_ = true;
        return nfd;
      }
      if (cerr == EEXIST) continue;  // something appeared meanwhile: look again
      fail("Impossible de cr\xE9" "er", full, cerr);
      return -1;
    }
    // ELOOP: a symbolic link; EISDIR: a directory; ENXIO: a pipe without a
    // reader. Any other refusal may also come from something else standing
    // there: what the name leads to is looked at without following it.
    struct stat st {};
    if (err == ELOOP || err == EISDIR || err == ENXIO ||
        (::lstat(full.c_str(), &st) == 0 && !(S_ISREG(st.st_mode) && st.st_dev == device_ && st.st_ino == inode_)))
      return start_next_journal();
    fail("Impossible d'ouvrir", full, err);
    return -1;
  }
  fail("Impossible de cr\xE9" "er", full, EEXIST);
  return -1;
}

// The first free journal of the connection's day ("base.n", n = 1, 2, ...),
// created create-only: a name is free only when nothing of that name exists,
// and a file that appears meanwhile makes it take the next number. The
// descriptor, or -1 with `err` for any other failure (no room, no right to
// write); `name` is the name tried last.
int Journal::create_first_free(std::string& name, int& err) {
  // A journal of one name has no next one: while something else stands there
  // its records wait in memory.
  if (!fixed_name_.empty()) {
    name = fixed_name_;
    return create_file(path_of(name), err);
  }
  for (long n = 1;; ++n) {
    name = base_ + "." + std::to_string(n);
    const std::string full = path_of(name);
    if (vcl::file_exists(full)) continue;
    const int fd = create_file(full, err);
    if (fd >= 0 || err != EEXIST) return fd;
  }
}

// Goes on in the first free journal of the connection's day.
int Journal::start_next_journal() {
  std::string name;
  int err = 0;
  const int fd = create_first_free(name, err);
  if (fd < 0) {
    fail("Impossible de cr\xE9" "er", path_of(name), err);
    return -1;
  }
  replaced_name_ = std::exchange(name_, name);
  recreated_ = false;
  moved_now_ = true;
  return fd;
}

// Writes, in one go, the header when it is due, the records waiting and
// `record`, then closes `fd`. Cut short (a full disk, a file size limit), the
// file is taken back to the end of the last whole line written, so that it
// never holds half a line, and what is not on disk keeps waiting (`record`
// is the caller's to keep).
bool Journal::write_batch(int fd, std::string_view record) {
  std::string head;
  if (header_due_) head = header_ + "\r\n";
  iovec iov[3];
  int count = 0;
  for (std::string_view part : {std::string_view(head), std::string_view(waiting_), record})
    if (!part.empty()) iov[count++] = {const_cast<char*>(part.data()), part.size()};
  const std::size_t total = head.size() + waiting_.size() + record.size();
  std::size_t done = 0;
  int err = 0;
  iovec* next = iov;
  while (done < total) {
    const ssize_t n = ::writev(fd, next, count - int(next - iov));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += std::size_t(n);
    for (std::size_t left = std::size_t(n); left > 0;) {
      const std::size_t step = std::min(left, next->iov_len);
      next->iov_base = static_cast<char*>(next->iov_base) + step;
      next->iov_len -= step;
      left -= step;
      if (next->iov_len == 0) ++next;
    }
  }
  if (done == total) {
    // Everything is written; a failing close cannot take it back, and
    // writing it again would journal the lines twice.
    ::close(fd);
    header_due_ = false;
    waiting_.clear();
    waiting_ends_.clear();
    return true;
  }
  // The last line end written: the header's, a waiting record's, or none.
  std::size_t keep = 0;
  std::size_t waiting_kept = 0;
  if (done >= head.size()) {
    keep = head.size();
    auto it = std::upper_bound(waiting_ends_.begin(), waiting_ends_.end(), done - head.size());
    if (it != waiting_ends_.begin()) {
      waiting_kept = *(it - 1);
      keep += waiting_kept;
    }
  }
  if (done > keep) {
    // The file position is where the last write ended, the file's end.
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    const off_t cut = off_t(done - keep);
    if (end >= cut) {
      int ignored = ::ftruncate(fd, end - cut);
      (void)ignored;
    }
  }
  ::close(fd);
  if (!head.empty() && done >= head.size()) header_due_ = false;
  if (waiting_kept > 0) {
    waiting_.erase(0, waiting_kept);
    auto first = std::upper_bound(waiting_ends_.begin(), waiting_ends_.end(), waiting_kept);
    waiting_ends_.erase(waiting_ends_.begin(), first);
    for (std::size_t& e : waiting_ends_) e -= waiting_kept;
  }
  fail("Erreur d'\xE9" "criture", path(), err);
  return false;
}

void Journal::keep_waiting(std::string_view record) {
  if (waiting_.size() + record.size() > waiting_limit_) {
    ++lost_;
    return;
  }
  waiting_.append(record);
  waiting_ends_.push_back(waiting_.size());
}

bool Journal::write_record(std::string_view record) {
  const int fd = open_own_file();
  const bool written = fd >= 0 && write_batch(fd, record);
  if (!written && !record.empty()) keep_waiting(record);
  return written;
}

Journal::Outcome Journal::outcome(bool written) {
  const bool moved = std::exchange(moved_now_, false);
  if (!written) {
    if (failing_) return Outcome::StillFailing;
    failing_ = true;
    return Outcome::FailureStarted;
  }
  if (failing_) {
    failing_ = false;
    return Outcome::Resumed;
  }
  return moved ? Outcome::Moved : Outcome::Written;
}

void Journal::flush_earlier() {
  earlier_->flush();
  if (!earlier_->failing_ && earlier_->waiting_lines() == 0) earlier_.reset();
}

Journal::Outcome Journal::append(std::string_view time_of_day, std::string_view line) {
  if (earlier_) flush_earlier();
  if (name_.empty()) return Outcome::NoJournal;
  record_.assign(time_of_day);
  record_.push_back(' ');
  record_.append(line);
  record_.append("\r\n");
  return outcome(write_record(record_));
}

Journal::Outcome Journal::flush() {
  if (earlier_) flush_earlier();
  if (name_.empty()) return Outcome::NoJournal;
  if (!failing_ && waiting_.empty() && !header_due_) return Outcome::Written;
  return outcome(write_record({}));
}

long Journal::waiting_lines() const {
  return long(waiting_ends_.size()) + (earlier_ ? earlier_->waiting_lines() : 0);
}

std::size_t Journal::waiting_bytes() const {
  return waiting_.size() + (earlier_ ? earlier_->waiting_bytes() : 0);
}

}  // namespace vorn
