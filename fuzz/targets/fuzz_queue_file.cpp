// The reader of the waiting queue's file:
//  - any bytes read in pieces of any size read as the whole file at once;
//    what waits stays within the bound, in increasing ids above the last
//    acknowledged one, its record bytes as counted; the bytes read are those
//    up to the last line end;
//  - records written from the input (messages with any payload without a
//    line end, acknowledgements forward and back) read back one by one, and
//    the file of them reads as the messages not acknowledged; with one byte
//    of one record changed, the file reads as if that record alone were
//    missing, and counts it damaged.
// Input: byte 0 chooses the cutting, byte 1 the bound and the damage, the
// rest is the file (and the matter of the records).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/targets/fuzz_check.h"
#include "network/queue_file_scan.h"
#include "network/queue_record.h"

using namespace vorn::network;

namespace {

using vorn::fuzz::Cutter;

constexpr std::size_t kBlock[8] = {1, 2, 3, 7, 16, 64, 256, 4096};

struct Summary {
  std::vector<QueuedMessage> waiting;
  std::size_t record_bytes;
  std::uint64_t acknowledged, last_id, whole;
  long damaged, lost;
  bool torn;
};

Summary summary(QueueFileScan& s) {
  return {{s.waiting().begin(), s.waiting().end()}, s.record_bytes(), s.acknowledged(), s.last_id(),
          s.whole_bytes(), s.damaged(), s.lost(), s.torn()};
}

bool same(const std::vector<QueuedMessage>& a, const std::vector<QueuedMessage>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].id != b[i].id || a[i].kind != b[i].kind || a[i].payload != b[i].payload) return false;
  return true;
}

void check_scan(const Summary& s, std::size_t limit) {
  VORN_FUZZ_CHECK(s.record_bytes <= limit);
  VORN_FUZZ_CHECK(s.acknowledged <= s.last_id);
  std::size_t bytes = 0;
  std::uint64_t previous = s.acknowledged;
  for (const QueuedMessage& m : s.waiting) {
    VORN_FUZZ_CHECK(m.id > previous && m.id <= s.last_id);
    VORN_FUZZ_CHECK(m.payload.find('\n') == std::string::npos);
    VORN_FUZZ_CHECK(m.kind == TopicKind::Lines || m.kind == TopicKind::Records || m.kind == TopicKind::Position ||
                    m.kind == TopicKind::Telemetry);
    previous = m.id;
    bytes += message_record_size(m.id, m.payload.size());
  }
  VORN_FUZZ_CHECK(bytes == s.record_bytes);
  VORN_FUZZ_CHECK(s.lost >= 0 && s.damaged >= 0);
}

void any_bytes(std::string_view file, unsigned char how, unsigned char bound) {
  static constexpr std::size_t kLimit[4] = {0, 48, 600, SIZE_MAX};  // SIZE_MAX: no bound
  const std::size_t limit = kLimit[bound & 3];
  QueueFileScan whole(limit), cut(limit);
  whole.feed(file);
  Cutter c{0x9E3779B9u ^ how, kBlock[how & 7]};
  for (std::size_t at = 0; at < file.size();) {
    const std::size_t n = std::min(c.next(), file.size() - at);
    cut.feed(file.substr(at, n));
    at += n;
  }
  const Summary a = summary(whole), b = summary(cut);
  check_scan(a, limit);
  VORN_FUZZ_CHECK(same(a.waiting, b.waiting));
  VORN_FUZZ_CHECK(a.record_bytes == b.record_bytes && a.acknowledged == b.acknowledged && a.last_id == b.last_id);
  VORN_FUZZ_CHECK(a.whole == b.whole && a.damaged == b.damaged && a.lost == b.lost && a.torn == b.torn);
  const std::size_t last_end = file.rfind('\n');
  VORN_FUZZ_CHECK(a.whole == (last_end == std::string_view::npos ? 0 : last_end + 1));
  VORN_FUZZ_CHECK(a.torn == (a.whole < file.size()));
}

struct Written {
  bool ack;
  std::uint64_t id;
  char kind;
  std::string payload;
};

// What a file of these records leaves waiting, by the reader's rules: ids of
// messages increase, an acknowledgement is of an id written before it.
std::vector<QueuedMessage> model(const std::vector<Written>& records, std::size_t left_out) {
  std::vector<QueuedMessage> waiting;
  std::uint64_t last = 0, acked = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i == left_out) continue;
    const Written& r = records[i];
    if (r.ack) {
      if (r.id > last || r.id <= acked) continue;
      acked = r.id;
      waiting.erase(std::remove_if(waiting.begin(), waiting.end(), [&](auto& m) { return m.id <= acked; }),
                    waiting.end());
    } else if (r.id > last) {
      last = r.id;
      waiting.push_back({r.id, TopicKind(r.kind), r.payload});
    }
  }
  return waiting;
}

void written(std::string_view data, unsigned char how, unsigned char damage) {
  std::vector<Written> records;
  std::string file;
  std::vector<std::size_t> starts;
  std::uint64_t id = 0;
  Cutter c{0x85EBCA6Bu ^ how, 200};
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t step = c.next();
    if (step % 4 == 0 && id > 0) {
      // Forward mostly, now and then back (ignored when read).
      const std::uint64_t to = step % 3 == 0 ? 1 + step % id : id - step % std::min<std::uint64_t>(id, 3);
      records.push_back({true, to, 0, {}});
      starts.push_back(file.size());
      append_ack_record(file, to);
    } else {
      id += 1 + (step % 7 == 0 && id < (std::uint64_t(1) << 60) ? std::uint64_t(step) << 40 : 0);
      const std::size_t n = std::min(step, data.size() - at);
      std::string payload(data.substr(at, n));
      std::replace(payload.begin(), payload.end(), '\n', ' ');
      at += n;
      const char kind = step & 1 ? 'L' : 'R';
      starts.push_back(file.size());
      append_message_record(file, id, kind, payload);
      VORN_FUZZ_CHECK(file.size() - starts.back() == message_record_size(id, payload.size()));
      records.push_back({false, id, kind, std::move(payload)});
    }
    // Each record reads back as it was written.
    const std::string_view line = std::string_view(file).substr(starts.back(), file.size() - starts.back() - 1);
    const QueueRecord r = parse_queue_record(line);
    const Written& w = records.back();
    VORN_FUZZ_CHECK(r.type == (w.ack ? QueueRecord::Type::Acknowledgement : QueueRecord::Type::Message));
    VORN_FUZZ_CHECK(r.id == w.id);
    if (!w.ack) VORN_FUZZ_CHECK(r.kind == w.kind && r.payload == w.payload);
  }
  if (records.empty()) return;

  QueueFileScan scan(std::size_t(1) << 30);
  scan.feed(file);
  VORN_FUZZ_CHECK(scan.damaged() == 0 && !scan.torn() && scan.whole_bytes() == file.size());
  const std::vector<QueuedMessage> expected = model(records, std::size_t(-1));
  VORN_FUZZ_CHECK(same({scan.waiting().begin(), scan.waiting().end()}, expected));

  // One byte changed in one record (never into or out of a line end).
  const std::size_t k = damage % records.size();
  const std::size_t end = k + 1 < records.size() ? starts[k + 1] - 1 : file.size() - 1;
  const std::size_t at = starts[k] + (std::size_t(damage) * 7919u + how) % (end - starts[k]);
  char flip = char(1 + (how % 255));
  if (char(file[at] ^ flip) == '\n') flip = flip == 1 ? 2 : 1;  // another change, never none
  file[at] = char(file[at] ^ flip);
  QueueFileScan damaged(std::size_t(1) << 30);
  damaged.feed(file);
  // An acknowledgement of the message lost is refused too (counted damaged).
  VORN_FUZZ_CHECK(damaged.damaged() >= 1);
  VORN_FUZZ_CHECK(same({damaged.waiting().begin(), damaged.waiting().end()}, model(records, k)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view file(reinterpret_cast<const char*>(data) + 2, size - 2);
  any_bytes(file, data[0], data[1]);
  written(file, data[0], data[1]);
  return 0;
}
