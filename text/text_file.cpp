#include "text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/simd.h"
#if VORN_SSE2()
#include <emmintrin.h>
#endif

namespace vcl {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr int kEndOfFileByte = 26;

// The first CR among the n bytes at p, or (when Byte26 is set) the first
// byte 26 if it comes before: nullptr when there is neither. A journal line
// is some sixty bytes, for which a call to memchr and its set-up cost more
// than the scan itself: 32 bytes at a time here (two blocks of sixteen, one
// test for both), never past the n bytes (the last block of a scan that has
// more than sixteen overlaps the one before it).
template <bool Byte26>
[[gnu::always_inline]] inline const char* first_line_end(const char* p, std::size_t n) {
  std::size_t i = 0;
#if VORN_SSE2()
  const auto ends = [](const char* at) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i cr = _mm_cmpeq_epi8(b, _mm_set1_epi8('\r'));
    if constexpr (!Byte26) return cr;
    return _mm_or_si128(cr, _mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(kEndOfFileByte))));
  };
  for (; i + 32 <= n; i += 32) {
    const __m128i a = ends(p + i), b = ends(p + i + 16);
    if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0) {
      const auto m = static_cast<unsigned>(_mm_movemask_epi8(a)) | static_cast<unsigned>(_mm_movemask_epi8(b)) << 16;
      return p + i + __builtin_ctz(m);
    }
  }
  for (; i + 16 <= n; i += 16)
    if (const auto m = static_cast<unsigned>(_mm_movemask_epi8(ends(p + i)))) return p + i + __builtin_ctz(m);
  if (i < n && n >= 16) {
    const std::size_t at = n - 16;
    if (const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(ends(p + at))) >> (i - at))
      return p + i + __builtin_ctz(m);
    return nullptr;
  }
#endif
  for (; i < n; ++i)
    if (p[i] == '\r' || (Byte26 && p[i] == kEndOfFileByte)) return p + i;
  return nullptr;
}

std::string io_message(const std::string& what, const std::string& path, int err) {
  return what + " \"" + path + "\": " + std::strerror(err);
}

}  // namespace

TextReader::TextReader(const std::string& path, TextRules rules) : name_(path), rules_(rules) {
  fd_ = open_file();
  if (fd_ < 0) throw EInOutError(io_message("Impossible d'ouvrir", path, errno), errno);
}

TextReader TextReader::from_bytes(std::string bytes, TextRules rules) {
  TextReader r(rules);
  r.buffer_ = std::move(bytes);
  r.bytes_read_ = r.buffer_.size();
  if (rules.max_file_bytes != 0 && r.bytes_read_ > rules.max_file_bytes) r.refuse(EFileRefused::Why::TooLarge);
  return r;
}

std::optional<TextReader> TextReader::try_open(const std::string& path, TextRules rules) {
  TextReader r(rules);
  r.name_ = path;
  r.fd_ = r.open_file();
  if (r.fd_ < 0) return std::nullopt;
  return r;
}

int TextReader::open_file() {
  int flags = O_RDONLY | O_CLOEXEC;
  if (rules_.kinds == FileKinds::RegularOrPipe) {
    // A FIFO is opened waiting for its writer, as a tool reading it must;
    // anything else is opened without waiting and looked at first.
    struct stat st {};
    if (::stat(name_.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) flags |= O_NONBLOCK;
  } else if (rules_.kinds == FileKinds::Regular) {
    // Opening a FIFO without a writer, or a device, would wait: O_NONBLOCK
    // makes the open return at once, and the file is refused below.
    flags |= O_NONBLOCK;
  }
  int fd;
  do fd = ::open(name_.c_str(), flags);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  const bool accepted = S_ISREG(st.st_mode) || (rules_.kinds == FileKinds::RegularOrPipe && S_ISFIFO(st.st_mode)) ||
                        rules_.kinds == FileKinds::Any;
  if (!accepted) {
    ::close(fd);
    refuse(EFileRefused::Why::NotRegular);
  }
  if (S_ISREG(st.st_mode) && rules_.max_file_bytes != 0 &&
      static_cast<std::uint64_t>(st.st_size) > rules_.max_file_bytes) {
    ::close(fd);
    refuse(EFileRefused::Why::TooLarge);
  }
  // Reads wait for their bytes again (a pipe's writer may be slow).
  if (flags & O_NONBLOCK) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void TextReader::refuse(EFileRefused::Why why) const {
  std::string reason;
  switch (why) {
    case EFileRefused::Why::NotRegular: reason = "ce n'est pas un fichier ordinaire"; break;
    case EFileRefused::Why::TooLarge:
      reason = "fichier de plus de " + std::to_string(rules_.max_file_bytes) + " octets";
      break;
    case EFileRefused::Why::LineTooLong:
      reason = "ligne de plus de " + std::to_string(rules_.max_line_bytes) + " octets";
      break;
    case EFileRefused::Why::Link: reason = "c'est un lien symbolique"; break;
  }
  throw EFileRefused("Impossible de lire \"" + name_ + "\": " + reason, why);
}

void TextReader::close_file() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

TextReader::TextReader(TextReader&& o) noexcept
    : fd_(o.fd_),
      buffer_(std::move(o.buffer_)),
      pos_(o.pos_),
      at_end_(o.at_end_),
      name_(std::move(o.name_)),
      rules_(o.rules_),
      bytes_read_(o.bytes_read_) {
  o.fd_ = -1;
}

TextReader& TextReader::operator=(TextReader&& o) noexcept {
  if (this != &o) {
    close_file();
    fd_ = o.fd_;
    o.fd_ = -1;
    buffer_ = std::move(o.buffer_);
    pos_ = o.pos_;
    at_end_ = o.at_end_;
    name_ = std::move(o.name_);
    rules_ = o.rules_;
    bytes_read_ = o.bytes_read_;
  }
  return *this;
}

TextReader::~TextReader() { close_file(); }

bool TextReader::refill() {
  if (fd_ < 0) return false;
  buffer_.resize(kChunk);
  ssize_t n;
  do n = ::read(fd_, buffer_.data(), kChunk);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int err = errno;
    buffer_.clear();
    pos_ = 0;
    throw EInOutError(io_message("Erreur de lecture", name_, err), err);
  }
  buffer_.resize(static_cast<std::size_t>(n));
  pos_ = 0;
  bytes_read_ += static_cast<std::uint64_t>(n);
  // The file may have grown since it was opened.
  if (rules_.max_file_bytes != 0 && bytes_read_ > rules_.max_file_bytes) refuse(EFileRefused::Why::TooLarge);
  return n > 0;
}

int TextReader::peek() {
  if (at_end_) return -1;
  if (pos_ >= buffer_.size() && !refill()) {
    at_end_ = true;
    return -1;
  }
  int c = static_cast<unsigned char>(buffer_[pos_]);
  if (c == kEndOfFileByte && rules_.byte26_ends_file) {
    at_end_ = true;
    return -1;
  }
  return c;
}

void TextReader::advance() {
  const char c = buffer_[pos_++];
  if (c == '\r') {
    column_ = 0;
    after_cr_ = true;
    return;
  }
  if (c != '\n' || !after_cr_) ++column_;
  after_cr_ = false;
  if (rules_.max_line_bytes != 0 && column_ > rules_.max_line_bytes) refuse(EFileRefused::Why::LineTooLong);
}

bool TextReader::eof() { return peek() < 0; }

bool TextReader::seek_eof() {
  for (int c = peek(); c >= 0 && c <= 32; c = peek()) advance();
  return eof();
}

void TextReader::skip_line_end() {
  if (peek() == '\r') {
    advance();
    if (peek() == '\n') advance();
  }
}

void TextReader::read_line(std::string& out) {
  out.clear();
  for (;;) {
    if (peek() < 0) return;
    // Copy the run of ordinary bytes in the buffer at once: up to the first
    // CR, or (under the classic rules) the first byte 26 before it.
    const std::size_t start = pos_;
    const char* const from = buffer_.data() + start;
    std::size_t len = buffer_.size() - start;
    if (const void* cr = std::memchr(from, '\r', len)) len = static_cast<std::size_t>(static_cast<const char*>(cr) - from);
    if (rules_.byte26_ends_file)
      if (const void* eof = std::memchr(from, kEndOfFileByte, len))
        len = static_cast<std::size_t>(static_cast<const char*>(eof) - from);
    const std::size_t end = start + len;
    if (len > 0) {
      column_ += len;
      after_cr_ = false;
      if (rules_.max_line_bytes != 0 && column_ > rules_.max_line_bytes) refuse(EFileRefused::Why::LineTooLong);
    }
    out.append(from, len);
    pos_ = end;
    if (pos_ < buffer_.size()) break;  // stopped at CR or byte 26
  }
  skip_line_end();
}

inline const char* TextReader::buffered_line(std::size_t& len) {
  // The line's end, a CR, and the byte after it must lie in the buffer, and
  // the line be free of bounds to check; everything else goes the long way.
  // Bytes of code 32 or less at the start go through advance(), as in
  // seek_eof(): a line of a journal starts with its time stamp, so that is
  // seldom more than one test.
  if (rules_.max_line_bytes != 0 || at_end_) return nullptr;
  while (pos_ < buffer_.size() && static_cast<unsigned char>(buffer_[pos_]) <= 32) {
    if (buffer_[pos_] == kEndOfFileByte && rules_.byte26_ends_file) break;
    advance();
  }
  const std::size_t start = pos_;
  const char* const from = buffer_.data() + start;
  const std::size_t left = buffer_.size() - start;
  // A byte 26 before the CR (under the classic rules) ends the file there:
  // the long way.
  const char* const end =
      rules_.byte26_ends_file ? first_line_end<true>(from, left) : first_line_end<false>(from, left);
  if (end == nullptr || *end != '\r') return nullptr;
  len = static_cast<std::size_t>(end - from);
  if (start + len + 1 >= buffer_.size()) return nullptr;
  pos_ = start + len + 1;  // past the CR
  column_ = 0;
  after_cr_ = true;
  if (buffer_[pos_] == '\n') {
    ++pos_;
    after_cr_ = false;
  }
  return from;
}

bool TextReader::read_next_line(std::string& out) {
  std::size_t len;
  if (const char* from = buffered_line(len)) {
    out.assign(from, len);
    return true;
  }
  if (seek_eof()) {
    out.clear();
    return false;
  }
  read_line(out);
  return true;
}

bool TextReader::next_line_view(std::string_view& out) {
  // The common line first, in local variables: one that starts at once
  // (with a byte above 32) and whose CR and the byte after it lie in the
  // buffer. Anything else takes the general way below, from where this left
  // it (nothing moved).
  if (rules_.max_line_bytes == 0 && !at_end_) [[likely]] {
    const char* const data = buffer_.data();
    const std::size_t size = buffer_.size();
    const std::size_t start = pos_;
    if (start < size && static_cast<unsigned char>(data[start]) > 32) [[likely]] {
      const char* const from = data + start;
      const char* const end = rules_.byte26_ends_file ? first_line_end<true>(from, size - start)
                                                      : first_line_end<false>(from, size - start);
      if (end != nullptr && *end == '\r' && end + 1 < data + size) [[likely]] {
        const bool lf = end[1] == '\n';
        pos_ = static_cast<std::size_t>(end + 1 - data) + (lf ? 1 : 0);
        column_ = 0;
        after_cr_ = !lf;
        out = std::string_view(from, static_cast<std::size_t>(end - from));
        return true;
      }
    }
  }
  std::size_t len;
  if (const char* from = buffered_line(len)) {
    out = std::string_view(from, len);
    return true;
  }
  if (seek_eof()) {
    out = {};
    return false;
  }
  read_line(line_);
  out = line_;
  return true;
}

std::string TextReader::read_line() {
  std::string s;
  read_line(s);
  return s;
}

int TextReader::read_integer_line() {
  for (int c = peek(); c >= 0 && c <= 32; c = peek()) advance();
  std::string token;
  for (int c = peek(); c > 32 && token.size() < 32; c = peek()) {
    token.push_back(static_cast<char>(c));
    advance();
  }
  // The rest of the line is skipped.
  std::string rest;
  read_line(rest);
  if (token.empty()) return 0;  // end of the file
  std::size_t i = 0;
  bool negative = false;
  if (token[0] == '+' || token[0] == '-') {
    negative = token[0] == '-';
    i = 1;
  }
  if (i == token.size()) throw EInOutError(kInvalidNumericInput, 106);
  long long value = 0;
  for (; i < token.size(); ++i) {
    char c = token[i];
    if (c < '0' || c > '9') throw EInOutError(kInvalidNumericInput, 106);
    value = value * 10 + (c - '0');
    if (value > 2147483648LL) throw EInOutError(kInvalidNumericInput, 106);
  }
  if (negative) value = -value;
  if (value > 2147483647LL) throw EInOutError(kInvalidNumericInput, 106);
  return static_cast<int>(value);
}

int TextReader::read_char_line() {
  int c = peek();
  if (c < 0) return 0;
  if (c != '\r') advance();
  std::string rest;
  read_line(rest);
  return c;
}

std::size_t TextReader::read_bytes(char* to, std::size_t size) {
  if (size == 0 || at_end_) return 0;
  if (pos_ < buffer_.size()) {
    const std::size_t n = std::min(size, buffer_.size() - pos_);
    std::memcpy(to, buffer_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  if (fd_ < 0) return 0;
  ssize_t n;
  do n = ::read(fd_, to, size);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int err = errno;
    throw EInOutError(io_message("Erreur de lecture", name_, err), err);
  }
  bytes_read_ += static_cast<std::uint64_t>(n);
  if (rules_.max_file_bytes != 0 && bytes_read_ > rules_.max_file_bytes) refuse(EFileRefused::Why::TooLarge);
  if (n == 0) at_end_ = true;
  return static_cast<std::size_t>(n);
}

void write_lines(const std::string& path, WriteMode mode, std::initializer_list<std::string_view> lines) {
  int flags = O_WRONLY | O_CLOEXEC;
  switch (mode) {
    case WriteMode::Rewrite: flags |= O_CREAT | O_TRUNC; break;
    case WriteMode::Append: flags |= O_APPEND; break;
    case WriteMode::CreateNew: flags |= O_CREAT | O_EXCL; break;
  }
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) throw EInOutError(io_message("Impossible d'ouvrir", path, errno), errno);
  std::string data;
  for (auto line : lines) {
    data.append(line);
    data.append("\r\n");
  }
  // One write for the whole record, so that a record is on disk whole or not
  // at all.
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : ENOSPC;
      // A record cut short (a full disk, a file size limit) is taken back,
      // so that the file never holds half a line: the written part ends at
      // the file position, which the last write left at the file's end.
      if (done > 0) {
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (end >= static_cast<off_t>(done)) {
          int ignored = ::ftruncate(fd, end - static_cast<off_t>(done));
          (void)ignored;
        }
      }
      ::close(fd);
      throw EInOutError(io_message("Erreur d'\xE9" "criture", path, err), err);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) throw EInOutError(io_message("Erreur d'\xE9" "criture", path, errno), errno);
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace vcl
