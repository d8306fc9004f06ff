#pragma once
// One HTTP PUT to the network, on libcurl: timeouts on the connection and on
// the whole request, no redirection followed, only http and https, and the
// answer kept to its first 4 KiB (a larger or never-ending answer is cut,
// its status still read). Blocking: called from the uploader's own thread.
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::network {

struct HttpTimeouts {
  long connect_ms = 20000;
  long total_ms = 30000;
};

struct HttpAnswer {
  long status = 0;                     // 0: no answer
  std::string error;                   // why there was no answer (libcurl's words)
  std::string body;                    // its first bytes
  std::optional<double> retry_after_s; // Retry-After in seconds, when given so
};

class HttpPut {
 public:
  // `cancel`, when given, ends a request under way as soon as it is set (a
  // station that closes does not wait for a slow network).
  explicit HttpPut(const HttpTimeouts& t = {}, const std::atomic<bool>* cancel = nullptr);
  ~HttpPut();
  HttpPut(const HttpPut&) = delete;
  HttpPut& operator=(const HttpPut&) = delete;

  HttpAnswer put(const std::string& url, std::string_view body, bool gzipped);

 private:
  HttpTimeouts t_;
  const std::atomic<bool>* cancel_;
  void* curl_ = nullptr;
};

// `text` deflated in the gzip format.
std::string gzip_bytes(std::string_view text);

// An answer's first bytes in words a status panel may show: printable ASCII
// only, blanks folded, at most `max` characters.
std::string answer_words(std::string_view body, std::size_t max = 160);

}  // namespace vorn::network
