#include "tools/vorn-decode/positional_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "text/errors.h"
#include "text/journal_lines.h"

namespace vorn::decode {
namespace {

// The bytes read past a chunk's nominal end at once: the line that crosses
// it usually ends within them.
std::size_t past_edge(std::size_t chunk_bytes) { return std::clamp<std::size_t>(chunk_bytes / 8, 64, 4096); }

}  // namespace

std::unique_ptr<FileSource> FileSource::open_regular(const std::string& path) {
  // Looked at first, so that a FIFO is not opened a second time.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return nullptr;
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  struct stat st {};
  // A size of 0 may hide bytes (the files of /proc): read in order, an
  // empty file gives the same.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<FileSource>(new FileSource(fd, static_cast<std::uint64_t>(st.st_size), path));
}

FileSource::~FileSource() { ::close(fd_); }

std::size_t FileSource::read_at(char* to, std::size_t n, std::uint64_t offset) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd_, to + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      throw vcl::EInOutError("Erreur de lecture \"" + path_ + "\": " + std::strerror(err), err);
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

std::uint64_t positional_chunks(std::uint64_t size, std::size_t chunk_bytes) {
  return size == 0 ? 1 : (size + chunk_bytes - 1) / chunk_bytes;
}

void read_chunk(PositionalSource& source, std::size_t chunk_bytes, std::uint64_t k, ChunkBytes& out) {
  out.clear();
  const std::uint64_t size = source.size();
  // out holds the file's bytes from `from` on.
  const std::uint64_t from = k == 0 ? 0 : k * chunk_bytes - 1;
  if (from >= size) return;
  // Where the next chunk looks for its first line's start, relative to `from`.
  const std::uint64_t edge = (k + 1) * chunk_bytes - 1 - from;
  const std::size_t past = past_edge(chunk_bytes);
  bool at_end = false;
  // Reads on up to `upto` bytes in out (fewer at the end of the file).
  const auto fill = [&](std::uint64_t upto) {
    upto = std::min(upto, size - from);
    while (!at_end && out.size() < upto) {
      const std::size_t want = static_cast<std::size_t>(upto - out.size());
      const std::size_t n = source.read_at(out.room(want), want, from + out.size());
      out.added(n);
      if (n == 0) at_end = true;  // the file is shorter than it was
    }
    if (out.size() >= size - from) at_end = true;
  };
  std::size_t begin = 0;  // the chunk's first byte in out
  bool begun = k == 0;
  try {
    fill(edge + past);
    if (!begun) {
      const std::size_t window = static_cast<std::size_t>(std::min<std::uint64_t>(edge, out.size()));
      const void* cr = window != 0 ? std::memchr(out.data(), '\r', window) : nullptr;
      // No CR before the edge: the line that crosses this chunk began in
      // one before; the next chunk begins where this one would.
      if (!cr) {
        out.clear();
        return;
      }
      begin = static_cast<std::size_t>(static_cast<const char*>(cr) - out.data()) + 1;
      begun = true;
    }
    // The end: right after the first CR at or past the edge (the next
    // chunk's start), or the end of the file.
    std::size_t searched = static_cast<std::size_t>(std::min<std::uint64_t>(edge, out.size()));
    for (;;) {
      const void* cr = searched < out.size() ? std::memchr(out.data() + searched, '\r', out.size() - searched) : nullptr;
      if (cr) {
        out.shrink(static_cast<std::size_t>(static_cast<const char*>(cr) - out.data()) + 1);
        break;
      }
      if (at_end) break;
      searched = out.size();
      // A long line: read on, twice as far each time.
      fill(out.size() + std::max(past, out.size()));
    }
  } catch (const vcl::EInOutError&) {
    // The chunk's whole lines read before the error, none when its start
    // was not found.
    if (!begun) {
      out.clear();
    } else {
      out.drop_front(begin);
      out.shrink(vcl::journal_cut(out));
    }
    throw;
  }
  out.drop_front(begin);
}

}  // namespace vorn::decode
