/*
 * Makes, compares and stores the view's token with libsodium and POSIX file calls. kept_token
 * first tries to read the file and turns to make_token only when there is none; it assigns token
 * on success alone, so a failure leaves the caller's value as it was.
 */
#include "web/web_token.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "web/web_settings.h"

namespace vorn::web {

std::string make_token() {
  // A repeated sodium_init returns 1, so only a negative result is a failure; kept_token takes the
  // empty string as one.
  if (sodium_init() < 0) return {};
  unsigned char bytes[kTokenBytes];
  randombytes_buf(bytes, sizeof bytes);
  char hex[2 * kTokenBytes + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  sodium_memzero(bytes, sizeof bytes);
  return std::string(hex, 2 * kTokenBytes);
}

bool token_matches(std::string_view given, std::string_view token) {
  // An unset token matches nothing, not even an empty one; sodium_memcmp needs equal lengths.
  if (token.empty() || given.size() != token.size()) return false;
  return sodium_memcmp(given.data(), token.data(), token.size()) == 0;
}

bool kept_token(const std::string& path, std::string& token, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 1024) {
      ::close(fd);
      error = path + ": not a token file";
      return false;
    }
    if ((st.st_mode & 077) != 0) ::fchmod(fd, 0600);
    char buf[1025];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    std::string text(buf, n > 0 ? std::size_t(n) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (!token_text_ok(text)) {
      error = path + ": holds no token";
      return false;
    }
    token = text;
    return true;
  }
  // Any error but a missing file stops here, so an unreadable token is not replaced.
  if (errno != ENOENT) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string made = make_token();
  const std::string line = made + "\n";
  const bool ok = !made.empty() && ::write(fd, line.data(), line.size()) == ssize_t(line.size());
  ::close(fd);
  // A partly written file is removed, or the next call would read it as the token.
  if (!ok) {
    ::unlink(path.c_str());
    error = path + ": could not be written";
    return false;
  }
  token = made;
  return true;
}

}  // namespace vorn::web
