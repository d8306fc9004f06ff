#pragma once
// Limits the size of files this process writes, with the signal that the
// limit raises ignored, so that a write past it fails with EFBIG (a full disk
// that root cannot ignore).
#include <sys/resource.h>

#include <csignal>

namespace vorn::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    set(bytes);
  }
  void set(rlim_t bytes) {
    rlimit l = old_;
    l.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &l);
  }
  void lift() {
    if (lifted_) return;
    lifted_ = true;
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  ~FileSizeLimit() { lift(); }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
  bool lifted_ = false;
};

}  // namespace vorn::testing
