/*
 * Output goes through one descriptor, in the order constructor, write() as often as needed, then
 * commit(). A failing step throws, and the destructor then clears up from what fd_ (-1 once
 * closed) and committed_ say.
 */
#include "replaced_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text_file.h"

namespace vcl {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int err) {
  throw EInOutError(what + " \"" + path + "\": " + std::strerror(err), err);
}

// The permissions a new file gets from the process's umask (the new file is
// made private first, as mkstemp does).
mode_t new_file_mode() {
  // umask can only be read by setting it, so the old mask is put back at once. A mask of 022 gives
  // 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

ReplacedFile::ReplacedFile(std::string path) : path_(std::move(path)) {
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode))
      throw EOutputRefused("Impossible d'\xE9" "crire \"" + path_ + "\": c'est un lien symbolique",
                           EFileRefused::Why::Link, path_);
    if (!S_ISREG(st.st_mode))
      throw EOutputRefused("Impossible d'\xE9" "crire \"" + path_ + "\": ce n'est pas un fichier ordinaire",
                           EFileRefused::Why::NotRegular, path_);
  } else if (errno != ENOENT) {
    fail("Impossible d'\xE9" "crire", path_, errno);
  }
  // mkostemp overwrites the six X in place, so name then holds the real file name. Staying in the
  // same folder lets rename() work within one file system.
  std::string name = path_ + ".tmp-XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) fail("Impossible de cr\xE9" "er un fichier \xE0 c\xF4t\xE9 de", path_, errno);
  fd_ = fd;
  temporary_ = std::move(name);
  ::fchmod(fd_, new_file_mode());
}

ReplacedFile::~ReplacedFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void ReplacedFile::write(std::string_view bytes) {
  if (fd_ < 0) fail("Erreur d'\xE9" "criture", path_, EBADF);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a full disk; otherwise the loop would never end.
    if (n <= 0) fail("Erreur d'\xE9" "criture", path_, n < 0 ? errno : ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void ReplacedFile::close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  // Cleared before closing, so that the destructor does not close the descriptor again if this
  // throws.
  fd_ = -1;
  if (::close(fd) != 0) fail("Erreur d'\xE9" "criture", path_, errno);
}

void ReplacedFile::commit() {
  // Closing first lets a late write error throw while the old file is still in place.
  close();
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) fail("Impossible de remplacer", path_, errno);
  committed_ = true;
}

}  // namespace vcl
