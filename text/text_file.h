#pragma once
// 8-bit text files with the station's reading and writing rules.
//
// Reading: a line ends at a carriage return, and a line feed right after it
// belongs to the line end (a lone line feed is an ordinary character); the
// byte 26 ends the file (unless the reader's rules say otherwise). Past the
// end a line reads empty and an integer 0.
// Writing: every line ends with carriage return and line feed.
//
// A file operation that fails raises EInOutError. Files are read through a
// fixed buffer, so a reader's memory does not grow with the file. A reader
// reads regular files only (unless its rules say otherwise): a FIFO, a device
// or a directory is refused when it is opened, without waiting on it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errors.h"

namespace vcl {

// What a reader accepts to open.
enum class FileKinds {
  Regular,        // regular files only; opening never waits
  RegularOrPipe,  // also FIFOs and pipes (a tool's input), whose opening may wait for a writer
  Any,            // whatever the name opens (a tool's standard input)
};

// How a reader reads its file. The defaults are the classic rules of text
// files.
struct TextRules {
  // The byte 26 ends the file. A journal keeps every byte as received (radio
  // noise holds bytes 26 too), so its reader reads a byte 26 as an ordinary
  // byte of its line.
  bool byte26_ends_file = true;
  FileKinds kinds = FileKinds::Regular;
  // A line longer than this many bytes is an input error; 0: no bound.
  std::size_t max_line_bytes = 0;
  // A file larger than this many bytes is an input error; 0: no bound.
  std::uint64_t max_file_bytes = 0;
};

// A journal: every byte as received, a byte 26 included.
inline constexpr TextRules kJournalRules{.byte26_ends_file = false};

// The file is not one the reader's rules accept: not a regular file, too
// large, or a line too long (or, for a file written, a symbolic link). Its message names the file.
class EFileRefused : public EInOutError {
 public:
  enum class Why { NotRegular, TooLarge, LineTooLong, Link };
  EFileRefused(const std::string& message, Why why) : EInOutError(message), why(why) {}
  Why why;
};

class TextReader {
 public:
  // Opens `path` for reading; raises EInOutError when it cannot be opened
  // (EFileRefused when its rules refuse it).
  explicit TextReader(const std::string& path, TextRules rules = {});
  // Reads from bytes held in memory.
  static TextReader from_bytes(std::string bytes, TextRules rules = {});
  // Opens `path`, or gives nothing when it cannot be opened (errno tells
  // why). A file that opens but that the rules refuse raises EFileRefused.
  static std::optional<TextReader> try_open(const std::string& path, TextRules rules = {});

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
  // seek_eof() then, unless at the end, read_line(out): false at the end (out
  // is then empty). The loop of a replay, one call a line: a line that lies
  // whole in the buffer is found with one scan and copied at once.
  bool read_next_line(std::string& out);
  // The same, the line given as a view into the reader's buffer (or into a
  // line of its own, for a line that the buffer does not hold whole): valid
  // until the next call on the reader. No copy of a line that lies in the
  // buffer.
  bool next_line_view(std::string_view& out);
  // Skips bytes of code 32 or less, reads an optionally signed decimal
  // integer of at most 32 characters ending before the next such byte, then
  // skips the rest of its line. 0 at the end of the file. A token that is not
  // a 32-bit integer raises EInOutError with kInvalidNumericInput.
  int read_integer_line();
  // The first character of the current line (a carriage return when the line
  // is empty, 0 at the end of the file), then skips the rest of the line.
  int read_char_line();
  // Up to `size` bytes of the file as they stand, past every line rule (what
  // is buffered first, then read from the file): for a reader that cuts the
  // bytes into lines itself (text/journal_lines.h). 0 at the end of the file.
  std::size_t read_bytes(char* to, std::size_t size);

 private:
  explicit TextReader(TextRules rules) : rules_(rules) {}
  // Opens name_ under rules_: the descriptor, or -1 with errno set.
  int open_file();
  int peek();  // next byte, or -1 at the end (byte 26 included under the classic rules)
  // Moves past the next byte, counting the bytes of the current line.
  void advance();
  bool refill();
  // The next line when it lies whole in the buffer, with its line end, and
  // no rule bounds it: its first byte, `len` its size, and the reader past
  // its end; nullptr (nothing moved but the bytes of code 32 or less before
  // it) for a line that goes the long way.
  const char* buffered_line(std::size_t& len);
  void skip_line_end();
  [[noreturn]] void refuse(EFileRefused::Why why) const;
  void close_file();

  int fd_ = -1;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool at_end_ = false;
  std::string name_;
  TextRules rules_;
  std::uint64_t bytes_read_ = 0;
  std::size_t column_ = 0;  // bytes of the current line read so far
  bool after_cr_ = false;   // the last byte was a CR (a LF then belongs to the line end)
  std::string line_;        // next_line_view's line when it is not read in place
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
