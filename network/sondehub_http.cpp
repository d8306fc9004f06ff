/*
 * Sends a body by PUT over one reusable libcurl handle and gathers the answer through callbacks
 * into a Received on the stack. put() blocks until the transfer ends, fails, times out or is
 * cancelled, then reports a status, or an error text when no status came. Two helpers compress a
 * body beforehand and make an answer readable.
 */
#include "network/sondehub_http.h"

#include <charconv>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <zlib.h>

#include "network/sondehub_telemetry.h"

namespace vorn::network {
namespace {

constexpr std::size_t kAnswerKept = 4096;
constexpr std::size_t kAnswerMax = 1 << 20;  // past this the transfer is cut

struct Received {
  std::string body;
  std::size_t total = 0;
  std::optional<double> retry_after;
};

// Bytes past the first 4096 are counted but not stored. Returning 0 for a non-empty piece makes
// libcurl end the transfer, which bounds an endless answer.
std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* r = static_cast<Received*>(user);
  const std::size_t bytes = size * n;
  r->total += bytes;
  if (r->body.size() < kAnswerKept) r->body.append(data, std::min(bytes, kAnswerKept - r->body.size()));
  return r->total > kAnswerMax ? 0 : bytes;
}

// libcurl passes one header line at a time, without a terminating null, hence the length test
// before the comparison. A Retry-After given as a date doesn't parse as a number and leaves the
// field unset.
std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* r = static_cast<Received*>(user);
  std::string_view line(data, size * n);
  constexpr std::string_view name = "retry-after:";
  if (line.size() > name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0) {
    std::string_view v = line.substr(name.size());
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ')) v.remove_suffix(1);
    double s = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
    if (!v.empty() && ec == std::errc() && end == v.data() + v.size()) r->retry_after = s;
  }
  return size * n;
}

// A non-zero return makes libcurl abort the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(user);
  return cancel && cancel->load() ? 1 : 0;
}

// The global set-up is run once even if several threads create an HttpPut together.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string gzip_bytes(std::string_view text) {
  z_stream z{};
  // 15 is the largest window, and adding 16 asks zlib for a gzip header and trailer instead of its
  // own.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // The output has room for the worst case, so a single deflate call with Z_FINISH can complete.
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A run of blanks, control or non-ASCII bytes becomes one space, written when the next printable
// character comes; none is left at either end. "a\r\n b" gives "a b".
std::string answer_words(std::string_view body, std::size_t max) {
  std::string out;
  bool blank = false;
  for (unsigned char c : body) {
    if (out.size() >= max) break;
    if (c <= ' ' || c >= 0x7f) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += static_cast<char>(c);
  }
  return out;
}

HttpPut::HttpPut(const HttpTimeouts& t, const std::atomic<bool>* cancel) : t_(t), cancel_(cancel) {
  global_init();
  curl_ = curl_easy_init();
}

HttpPut::~HttpPut() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

HttpAnswer HttpPut::put(const std::string& url, std::string_view body, bool gzipped) {
  HttpAnswer a;
  auto* c = static_cast<CURL*>(curl_);
  if (!c) {
    a.error = "libcurl indisponible";
    return a;
  }
  // Clears the options of the previous request, including pointers to its locals, but keeps open
  // connections for reuse.
  curl_easy_reset(c);
  Received r;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: application/json");
  if (gzipped) headers = curl_slist_append(headers, "Content-Encoding: gzip");
  // An empty value removes the Expect header, so a large body isn't held back waiting for a 100
  // Continue.
  headers = curl_slist_append(headers, "Expect:");
  const std::string agent = std::string(kSoftwareName) + "-" + std::string(kSoftwareVersion);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "PUT");
  // libcurl doesn't copy this body, so the caller's bytes must stay alive until the transfer ends.
  // The option alone would mean POST; the custom request above makes it PUT.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for timeouts, which is needed outside a single-threaded
  // program.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, t_.connect_ms);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, t_.total_ms);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &r);
  if (cancel_) {
    // libcurl calls the progress function only when progress is switched on.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel_));
  }
  const CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // The list must outlive the transfer, as libcurl keeps just the pointer.
  curl_slist_free_all(headers);
  // An answer cut short (too large, never ending) still said its status.
  a.status = status;
  if (rc != CURLE_OK && status == 0) a.error = curl_easy_strerror(rc);
  a.body = std::move(r.body);
  a.retry_after_s = r.retry_after;
  return a;
}

}  // namespace vorn::network
