#pragma once
// 8-bit text files with the station's reading and writing rules.
//
// Reading: a line ends at a carriage return, and a line feed right after it
// belongs to the line end (a lone line feed is an ordinary character); the
// byte 26 ends the file. Past the end a line reads empty and an integer 0.
// Writing: every line ends with carriage return and line feed.
//
// A file operation that fails raises EInOutError. Files are read through a
// fixed buffer, so a reader's memory does not grow with the file.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "errors.h"

namespace vcl {

class TextReader {
 public:
  // Opens `path` for reading; raises EInOutError when it cannot be opened.
  explicit TextReader(const std::string& path);
  // Reads from bytes held in memory.
  static TextReader from_bytes(std::string bytes);
  // Opens `path`, or gives nothing when it cannot be opened.
  static std::optional<TextReader> try_open(const std::string& path);

  TextReader(TextReader&&) noexcept;
  TextReader& operator=(TextReader&&) noexcept;
  ~TextReader();

  // True at the end of the file or at a byte 26.
  bool eof();
  // Skips every byte of code 32 or less, then tells eof().
  bool seek_eof();
  // Reads the rest of the current line into `out` and moves past its end.
  void read_line(std::string& out);
  std::string read_line();
  // Skips bytes of code 32 or less, reads an optionally signed decimal
  // integer of at most 32 characters ending before the next such byte, then
  // skips the rest of its line. 0 at the end of the file. A token that is not
  // a 32-bit integer raises EInOutError with kInvalidNumericInput.
  int read_integer_line();
  // The first character of the current line (a carriage return when the line
  // is empty, 0 at the end of the file), then skips the rest of the line.
  int read_char_line();

 private:
  TextReader() = default;
  int peek();  // next byte, or -1 at the end (byte 26 included)
  void advance() { ++pos_; }
  bool refill();
  void skip_line_end();

  std::FILE* file_ = nullptr;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool at_end_ = false;
  std::string name_;
};

enum class WriteMode {
  Rewrite,    // create or truncate
  Append,     // the file must exist
  CreateNew,  // the file must not exist yet; never truncates
};

// Writes `lines`, each followed by CR LF, in one write to `path`, then closes
// the file. Raises EInOutError on any failure (open, short write, close).
void write_lines(const std::string& path, WriteMode mode, std::initializer_list<std::string_view> lines);

// True when a file (or anything else) of that name exists.
bool file_exists(const std::string& path);

}  // namespace vcl
