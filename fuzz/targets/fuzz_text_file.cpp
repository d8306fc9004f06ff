// The reading rules on a real file, across the reader's buffer boundary: the
// file is a first line that fills the reader's first 64 KiB buffer up to a
// few bytes chosen by the input, then the input's own bytes, so that the line
// end after the first line and the next bytes fall on either side of the
// boundary. Layout of the input: one byte for the shift (0 to 31), one count
// byte and 1 to 16 operation codes, then the rest of the file.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/targets/text_ops.h"

namespace {

constexpr std::size_t kReaderBuffer = 64 * 1024;  // the reader's chunk

const std::string& scratch_path() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp != nullptr ? tmp : "/tmp") + "/vorn_fuzz_text_file_" + std::to_string(::getpid());
    return p;
  }();
  return path;
}

void write_file(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  VORN_FUZZ_CHECK(fd >= 0);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    VORN_FUZZ_CHECK(n > 0);
    done += static_cast<std::size_t>(n);
  }
  VORN_FUZZ_CHECK(::close(fd) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t shift = data[0] % 32;
  const std::size_t nops = 1 + data[1] % 16;
  if (size < 2 + nops) return 0;
  const std::string_view ops(reinterpret_cast<const char*>(data) + 2, nops);
  std::string file(kReaderBuffer - shift, 'A');
  file.append(reinterpret_cast<const char*>(data) + 2 + nops, size - 2 - nops);
  write_file(scratch_path(), file);
  {
    vcl::TextReader r(scratch_path());
    vorn::fuzz::run_ops(r, ops, file);
  }
  ::unlink(scratch_path().c_str());
  return 0;
}
