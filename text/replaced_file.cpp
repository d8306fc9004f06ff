#include "replaced_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <dirent.h>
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

// The new file's name carries the id of the process that writes it, so that
// what a process killed before its commit (kill -9: no destructor ran) left
// beside the file is known and removed by the next writer: names of this
// file's temporaries whose process no longer runs. SQLite's journal of such
// a file goes with it.
void remove_stale_temporaries(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // <prefix><pid>-XXXXXX, optionally followed by "-journal" or "-wal"/"-shm".
    const char* at = name.c_str() + prefix.size();
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(at, &end, 10);
    if (end == at || *end != '-' || errno != 0 || pid <= 0 || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still running (or not ours to ask)
    const std::string rest = end + 1;
    if (rest.size() < 6) continue;
    const std::string tail = rest.substr(6);
    if (!tail.empty() && tail != "-journal" && tail != "-wal" && tail != "-shm") continue;
    const std::string full = (dir == "/" ? "" : dir) + "/" + name;
    struct stat st {};
    if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(full.c_str());
  }
  ::closedir(d);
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
  remove_stale_temporaries(path_);
  std::string name = path_ + ".tmp-" + std::to_string(::getpid()) + "-XXXXXX";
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
