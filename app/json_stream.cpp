/*
 * Writes JSON text piece by piece. Each value writer first calls begin_value, which settles
 * separator and indentation from levels_ and after_key_, then sends its text through put into
 * buffer_, and flush hands full buffers to sink_. Once the sink refuses, later text is still
 * accepted but dropped, so callers can carry on and learn the result from finish. Each begin needs
 * its matching end, and inside an object a key must precede each value.
 */
#include "app/json_stream.h"

#include <QByteArray>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "text/json_string.h"

namespace vorn {

JsonStream::JsonStream(Sink sink, std::size_t buffer_size)
    : sink_(std::move(sink)), capacity_(std::max<std::size_t>(buffer_size, 16)) {
  buffer_.reserve(capacity_);
}

// Clears the buffer even after a failure, since put needs the room to get through its loop.
void JsonStream::flush() {
  if (!buffer_.empty() && !failed_ && !sink_(buffer_.data(), buffer_.size())) failed_ = true;
  buffer_.clear();
}

void JsonStream::put(std::string_view bytes) {
  // A full buffer is flushed only when more bytes come: with a capacity of 16, 40 bytes go out as
  // 16 and 16, and 8 stay until a later flush.
  while (!bytes.empty()) {
    if (buffer_.size() == capacity_) flush();
    const std::size_t n = std::min(bytes.size(), capacity_ - buffer_.size());
    buffer_.append(bytes.data(), n);
    peak_ = std::max(peak_, buffer_.size());
    bytes.remove_prefix(n);
  }
}

void JsonStream::put(char c) { put(std::string_view(&c, 1)); }

void JsonStream::indent(std::size_t levels) {
  static constexpr std::string_view kBlanks = "                                                                ";
  for (std::size_t n = 4 * levels; n > 0;) {
    const std::size_t k = std::min(n, kBlanks.size());
    put(kBlanks.substr(0, k));
    n -= k;
  }
}

void JsonStream::begin_value() {
  // key has already written the separator and indentation for this member, so its value follows on
  // the same line.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;  // the outer value
  Level& l = levels_.back();
  if (l.has_members) put(",\n");
  l.has_members = true;
  indent(levels_.size());
}

void JsonStream::key(std::string_view latin1_key) {
  begin_value();
  put_string(latin1_key);
  put(": ");
  after_key_ = true;
}

void JsonStream::begin_object() {
  begin_value();
  put("{\n");
  levels_.push_back({false, false});
}

void JsonStream::begin_array() {
  begin_value();
  put("[\n");
  levels_.push_back({true, false});
}

void JsonStream::end_container(char close) {
  // Needs an open container. An empty one gets no second line break: an outer empty array is "[",
  // a line end, "]".
  const bool had_members = levels_.back().has_members;
  levels_.pop_back();
  if (had_members) put('\n');
  indent(levels_.size());
  put(close);
}

void JsonStream::end_object() { end_container('}'); }
void JsonStream::end_array() { end_container(']'); }

void JsonStream::latin1(std::string_view bytes) {
  begin_value();
  put_string(bytes);
}

// Escaped a piece at a time, so that a long text is never held whole.
void JsonStream::put_string(std::string_view bytes) {
  constexpr std::size_t kPiece = 4096;
  put('"');
  for (std::size_t from = 0; from < bytes.size(); from += kPiece) {
    scratch_.clear();
    vcl::append_json_chars(scratch_, bytes.substr(from, kPiece));
    put(scratch_);
  }
  put('"');
}

void JsonStream::integer(long long value) {
  begin_value();
  char text[24];
  // to_chars adds no terminating zero, so the length comes from r.ptr.
  const auto r = std::to_chars(text, text + sizeof text, value);
  put(std::string_view(text, static_cast<std::size_t>(r.ptr - text)));
}

void JsonStream::boolean(bool value) {
  begin_value();
  put(value ? "true" : "false");
}

void JsonStream::null() {
  begin_value();
  put("null");
}

void JsonStream::number(double value) {
  // QJsonValue keeps a whole number that a double holds exactly (|v| <= 2^53)
  // as an integer, and writes other finite values in their shortest form.
  constexpr double kMantissa = 9007199254740992.0;  // 2^53
  // Tested before begin_value, because integer and null call it themselves. Negative zero also
  // passes and is written as 0.
  if (value >= -kMantissa && value <= kMantissa && std::trunc(value) == value) {
    integer(static_cast<long long>(value));
    return;
  }
  if (!std::isfinite(value)) {
    null();
    return;
  }
  begin_value();
  const QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
  put(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

bool JsonStream::finish() {
  put('\n');
  flush();
  return !failed_;
}

void write_members(JsonStream& out, std::vector<JsonMember> members) {
  // Stability keeps equal keys in the order given: a=1, b=2, a=3 sorts to a=1, a=3, b=2, and the
  // loop writes a=3, b=2.
  std::stable_sort(members.begin(), members.end(), [](const JsonMember& a, const JsonMember& b) { return a.first < b.first; });
  out.begin_object();
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;  // the last one counts
    out.key(members[i].first);
    members[i].second(out);
  }
  out.end_object();
}

}  // namespace vorn
