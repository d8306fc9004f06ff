/*
 * Reads text byte by byte or line by line from a file or from bytes in memory, and writes groups
 * of lines ended by CR LF. The reading methods look at the next byte through peek(), which refills
 * the buffer when it is used up and turns both the real end and a byte 26 into -1. Once seen, the
 * end is remembered in at_end_. Failures are thrown as EInOutError, except where a result can say
 * it.
 */
#include "text_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr int kEndOfFileByte = 26;

std::string io_message(const std::string& what, const std::string& path, int err) {
  return what + " \"" + path + "\": " + std::strerror(err);
}

}  // namespace

TextReader::TextReader(const std::string& path) : name_(path) {
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) throw EInOutError(io_message("Impossible d'ouvrir", path, errno), errno);
}

TextReader TextReader::from_bytes(std::string bytes) {
  TextReader r;
  r.buffer_ = std::move(bytes);
  return r;
}

std::optional<TextReader> TextReader::try_open(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  TextReader r;
  r.file_ = f;
  r.name_ = path;
  return r;
}

TextReader::TextReader(TextReader&& o) noexcept
    : file_(o.file_), buffer_(std::move(o.buffer_)), pos_(o.pos_), at_end_(o.at_end_), name_(std::move(o.name_)) {
  // Only one reader may own the handle, or both destructors would close it.
  o.file_ = nullptr;
}

TextReader& TextReader::operator=(TextReader&& o) noexcept {
  // Without this test a self-assignment would close the file it goes on using.
  if (this != &o) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = o.file_;
    o.file_ = nullptr;
    buffer_ = std::move(o.buffer_);
    pos_ = o.pos_;
    at_end_ = o.at_end_;
    name_ = std::move(o.name_);
  }
  return *this;
}

TextReader::~TextReader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool TextReader::refill() {
  if (file_ == nullptr) return false;
  // Overwrites the whole buffer, so it may run only when pos_ has reached the end. An error after
  // a partial read first delivers the bytes that arrived.
  buffer_.resize(kChunk);
  std::size_t n = std::fread(buffer_.data(), 1, kChunk, file_);
  if (n == 0 && std::ferror(file_)) {
    // Saved first, because the calls that follow may change errno.
    int err = errno;
    buffer_.clear();
    pos_ = 0;
    throw EInOutError(io_message("Erreur de lecture", name_, err), err);
  }
  buffer_.resize(n);
  pos_ = 0;
  return n > 0;
}

int TextReader::peek() {
  if (at_end_) return -1;
  if (pos_ >= buffer_.size() && !refill()) {
    at_end_ = true;
    return -1;
  }
  // Through unsigned char, so that byte 0xE9 gives 233 and not a negative value that looks like
  // the end.
  int c = static_cast<unsigned char>(buffer_[pos_]);
  if (c == kEndOfFileByte) {
    at_end_ = true;
    return -1;
  }
  return c;
}

bool TextReader::eof() { return peek() < 0; }

bool TextReader::seek_eof() {
  // Line ends count as blanks here, so empty lines are skipped too, and the skipped bytes are
  // consumed.
  for (int c = peek(); c >= 0 && c <= 32; c = peek()) advance();
  return eof();
}

void TextReader::skip_line_end() {
  if (peek() == '\r') {
    advance();
    // This peek may refill, so a CR LF pair split between two chunks is still one line end. A lone
    // LF ends no line.
    if (peek() == '\n') advance();
  }
}

void TextReader::read_line(std::string& out) {
  out.clear();
  for (;;) {
    // A last line without CR is returned as it stands. An empty result may be an empty line or the
    // end; eof() tells them apart.
    if (peek() < 0) return;
    // Copy the run of ordinary bytes in the buffer at once: up to the first
    // CR, or the first byte 26 before it.
    const std::size_t start = pos_;
    const char* const from = buffer_.data() + start;
    std::size_t len = buffer_.size() - start;
    if (const void* cr = std::memchr(from, '\r', len)) len = static_cast<std::size_t>(static_cast<const char*>(cr) - from);
    if (const void* eof = std::memchr(from, kEndOfFileByte, len))
      len = static_cast<std::size_t>(static_cast<const char*>(eof) - from);
    const std::size_t end = start + len;
    out.append(from, len);
    pos_ = end;
    // Otherwise the run reached the end of the buffer and the line may go on: with "ab" ending one
    // chunk and "c" plus CR starting the next, two passes give "abc".
    if (pos_ < buffer_.size()) break;  // stopped at CR or byte 26
  }
  skip_line_end();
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
  // Consumed before the number is checked, so after an error the reader already stands on the next
  // line.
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
    // Checked at each digit, so value cannot overflow. 2147483648 passes here because -2147483648
    // is valid; without the minus sign the later test rejects it.
    if (value > 2147483648LL) throw EInOutError(kInvalidNumericInput, 106);
  }
  if (negative) value = -value;
  if (value > 2147483647LL) throw EInOutError(kInvalidNumericInput, 106);
  return static_cast<int>(value);
}

int TextReader::read_char_line() {
  int c = peek();
  if (c < 0) return 0;
  // On an empty line the CR stays for read_line to consume, and the result is 13.
  if (c != '\r') advance();
  std::string rest;
  read_line(rest);
  return c;
}

void write_lines(const std::string& path, WriteMode mode, std::initializer_list<std::string_view> lines) {
  int flags = O_WRONLY | O_CLOEXEC;
  switch (mode) {
    case WriteMode::Rewrite: flags |= O_CREAT | O_TRUNC; break;
    // Without O_CREAT, appending to a file that does not exist fails.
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
      // A write of 0 bytes sets no errno, so a full disk is reported.
      int err = n < 0 ? errno : ENOSPC;
      // A record cut short (a full disk, a file size limit) is taken back,
      // so that the file never holds half a line: the written part ends at
      // the file position, which the last write left at the file's end.
      if (done > 0) {
        // With 100 bytes before and 30 written, the position is 130 and the file is cut back to
        // 100. A failed lseek gives -1 and nothing is cut.
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (end >= static_cast<off_t>(done)) {
          int ignored = ::ftruncate(fd, end - static_cast<off_t>(done));
          (void)ignored;
        }
      }
      ::close(fd);
      // The literal is split because the c would otherwise be read as another hex digit.
      throw EInOutError(io_message("Erreur d'\xE9" "criture", path, err), err);
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only on close.
  if (::close(fd) != 0) throw EInOutError(io_message("Erreur d'\xE9" "criture", path, errno), errno);
}

bool file_exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling link counts as existing, and so does a directory.
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace vcl
