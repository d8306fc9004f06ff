#pragma once
// A journal that is a regular file, read in chunks by the worker threads
// themselves, each at its own offset, so that the copy from the page cache
// runs on every core rather than on the one thread that cuts the journal.
//
// Chunk k of a journal of chunks of C bytes begins right after the first CR
// at or past byte k*C - 1 (chunk 0 at byte 0) and ends where chunk k+1
// begins (the last one at the end of the file). Under the journal's reading
// rules a line ends only at a CR and the reader is at a line start right
// after one, a byte 26 included (text/journal_lines.h): each chunk finds its
// two edges alone, and the chunks' lines are, in order, the journal's lines.
// A line longer than a chunk lies whole in the chunk where it begins; the
// chunks it spans after that one are empty.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/vorn-decode/chunk_decode.h"

namespace vorn::decode {

// The bytes of a journal at any offset.
class PositionalSource {
 public:
  virtual ~PositionalSource() = default;
  // The size at the start of the decoding: the chunks cover this many bytes.
  virtual std::uint64_t size() const = 0;
  // Up to `n` bytes at `offset` into `to`: fewer only at the end of the
  // file. Raises vcl::EInOutError when the bytes cannot be read.
  virtual std::size_t read_at(char* to, std::size_t n, std::uint64_t offset) = 0;
};

// A regular file opened by its name.
class FileSource : public PositionalSource {
 public:
  // The file at `path` when it is a regular file (whose bytes can be read at
  // any offset) of a size other than 0, else nothing: a pipe or a device is
  // read in order.
  static std::unique_ptr<FileSource> open_regular(const std::string& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::uint64_t size() const override { return size_; }
  std::size_t read_at(char* to, std::size_t n, std::uint64_t offset) override;

 private:
  FileSource(int fd, std::uint64_t size, std::string path) : fd_(fd), size_(size), path_(std::move(path)) {}
  int fd_;
  std::uint64_t size_;
  std::string path_;
};

// How many chunks of `chunk_bytes` a journal of `size` bytes is cut into (one
// at least: an empty journal is one empty chunk).
std::uint64_t positional_chunks(std::uint64_t size, std::size_t chunk_bytes);

// Reads chunk `k` of `source` into `out` (its bytes from the chunk's first
// line to right after its last CR, or to the end). A read error
// (vcl::EInOutError) goes up with `out` holding the whole lines read before
// it, the chunk's first ones, as the journal's end.
void read_chunk(PositionalSource& source, std::size_t chunk_bytes, std::uint64_t k, ChunkBytes& out);

}  // namespace vorn::decode
