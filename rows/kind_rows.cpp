/*
 * Gives each kind of record its own narrow CSV rows, by two routes. split_csv_rows cuts them out
 * of finished wide rows, using the column ranges that Layout finds in the CSV header. KindSink
 * instead has narrow rows made straight from the records, and each stream passes its pieces
 * through a KindBuffer to one KindRowsWriter, such as the three files of SplitFiles. The sink
 * holds the writer by reference and does not commit it, so the caller first calls finish() on the
 * sink, which pushes out the buffered rows, and then commit() on the writer.
 */
#include "rows/kind_rows.h"

#include <algorithm>
#include <ostream>
#include <cstring>
#include <stdexcept>

#include "rows/output.h"
#include "text/replaced_file.h"

namespace vorn::decode {
namespace {

constexpr int kPrefixColumns = 4;  // journal, line, kind, journal_time
constexpr int kMaxColumns = 64;

std::vector<std::string> header_columns() {
  std::vector<std::string> names;
  const std::string_view h = csv_header();
  std::size_t start = 0;
  for (std::size_t comma; (comma = h.find(',', start)) != std::string_view::npos; start = comma + 1)
    names.emplace_back(h.substr(start, comma - start));
  names.emplace_back(h.substr(start));
  return names;
}

// The CSV's columns [first, last] of each kind, found by their names.
struct Layout {
  std::vector<std::string> all = header_columns();
  std::array<int, kRowKinds> first{}, last{};
  std::array<std::vector<std::string>, kRowKinds> columns;

  // The member initializers have already filled `all` when this body searches it. The arrays are
  // indexed by the numeric value of RowKind, so their entries must keep its order.
  Layout() {
    const auto at = [&](std::string_view name) {
      const auto it = std::find(all.begin(), all.end(), name);
      if (it == all.end()) throw std::logic_error("CSV column missing: " + std::string(name));
      return static_cast<int>(it - all.begin());
    };
    // With the present header telemetry spans columns 4 to 20, GGA 21 to 38 and APRS 39 to 44; a
    // telemetry row thus keeps 4 + 17 = 21 columns.
    first = {at("raw1"), at("quality"), at("aprs_latitude")};
    last = {at("status"), at("start_point"), at("aprs_altitude_m")};
    for (int k = 0; k < kRowKinds; ++k) {
      columns[k].assign(all.begin(), all.begin() + kPrefixColumns);
      columns[k].insert(columns[k].end(), all.begin() + first[k], all.begin() + last[k] + 1);
    }
  }
};

const Layout& layout() {
  // Built at the first call, once even when several threads arrive together.
  static const Layout l;
  return l;
}

[[noreturn]] void bad_row() { throw std::logic_error("vorn-decode: a CSV row of an unexpected shape"); }

}  // namespace

std::string_view kind_name(RowKind k) {
  switch (k) {
    case RowKind::Telemetry: return "telemetry";
    case RowKind::Gga: return "gga";
    case RowKind::Aprs: return "aprs";
  }
  return {};
}

const std::vector<std::string>& kind_columns(RowKind k) { return layout().columns[static_cast<int>(k)]; }

// One pass notes where each field starts, then copies two slices per row. Nothing is cleared
// first, and rows appended before a bad one stay in `out` when the exception leaves.
void split_csv_rows(std::string_view csv, std::array<std::string, kRowKinds>& out) {
  const Layout& l = layout();
  const int columns = static_cast<int>(l.all.size());
  const char* const s = csv.data();
  const std::size_t n = csv.size();
  std::size_t i = 0;
  // One slot more than kMaxColumns, for the end mark set after the last field.
  std::array<std::size_t, kMaxColumns + 1> start{};
  while (i < n) {
    const std::size_t row = i;
    int fields = 0;
    start[fields++] = i;
    std::size_t row_end;
    for (;;) {
      if (i < n && s[i] == '"') {  // a quoted field: "" stands for a quote
        // Each turn jumps to the next quote; a doubled one is skipped as a pair, a single one
        // closes the field. Commas and line ends inside the quotes are therefore not taken for
        // separators.
        for (++i;; i += 2) {
          const void* q = std::memchr(s + i, '"', n - i);
          if (!q) bad_row();
          i = static_cast<std::size_t>(static_cast<const char*>(q) - s);
          if (i + 1 >= n || s[i + 1] != '"') break;
        }
        ++i;
      }
      while (i < n && s[i] != ',' && s[i] != '\r') ++i;
      if (i >= n) bad_row();
      if (s[i] == ',') {
        if (fields == kMaxColumns) bad_row();
        start[fields++] = ++i;
        continue;
      }
      if (i + 1 >= n || s[i + 1] != '\n') bad_row();
      row_end = i;
      i += 2;
      break;
    }
    if (fields != columns) bad_row();
    // Lets start[c + 1] - 1 be the end of any column c, the last included: for APRS, start[45] - 1
    // is the CR itself.
    start[fields] = row_end + 1;  // where a field after the last would start
    const std::string_view kind(s + start[2], start[3] - 1 - start[2]);
    // These numbers must equal the RowKind values, since they index both `out` and the layout.
    const int k = kind == "TLM" ? 0 : kind == "GGA" ? 1 : kind == "APRS" ? 2 : -1;
    if (k < 0) bad_row();
    std::string& o = out[static_cast<std::size_t>(k)];
    o.append(s + row, start[kPrefixColumns] - row);  // the prefix and its comma
    const std::size_t from = start[l.first[k]];
    o.append(s + from, start[l.last[k] + 1] - 1 - from);
    o.append("\r\n");
  }
}

namespace {

class SplitFiles : public KindRowsWriter {
 public:
  explicit SplitFiles(const std::string& dir) {
    for (int k = 0; k < kRowKinds; ++k) {
      files_[k] = std::make_unique<vcl::ReplacedFile>(dir + "/" + std::string(kind_name(RowKind(k))) + ".csv");
      std::string header;
      for (const std::string& c : kind_columns(RowKind(k))) header += (header.empty() ? "" : ",") + c;
      files_[k]->write(header + "\r\n");
    }
  }
  // The rows gathered into pieces of a megabyte: written at once, the pieces
  // of a chunk (some tens of kilobytes) cost the file system more than the
  // copy (measured: 0.21 s against 0.17 s for a 60 MB journal).
  void rows(RowKind kind, std::string_view rows) override {
    std::string& b = buffers_[static_cast<int>(kind)];
    b.append(rows);
    if (b.size() >= kFlushAt) flush(kind);
  }
  // All three files are flushed and closed before the first is committed, so an exception from a
  // write or a close leaves none of them put in place.
  void commit() override {
    for (int k = 0; k < kRowKinds; ++k) flush(RowKind(k));
    for (auto& f : files_) f->close();
    for (auto& f : files_) f->commit();
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 20;
  void flush(RowKind kind) {
    std::string& b = buffers_[static_cast<int>(kind)];
    files_[static_cast<int>(kind)]->write(b);
    b.clear();
  }
  std::array<std::unique_ptr<vcl::ReplacedFile>, kRowKinds> files_;
  std::array<std::string, kRowKinds> buffers_;
};

// What the rows of one kind go through: to the writer, piece by piece.
class KindBuffer : public std::streambuf {
 public:
  KindBuffer(KindRowsWriter& writer, RowKind kind) : writer_(writer), kind_(kind) {}

 protected:
  // The row sinks flush only between rows, so a piece holds whole rows; at finish() it can be
  // empty. Without an overflow() here, writing a single character to the stream fails.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::string_view rows(s, static_cast<std::size_t>(n));
    if (writer_.prepares()) {
      // prepared_ still holds the previous piece, so prepare() must replace its content, not
      // append.
      writer_.prepare(kind_, rows, prepared_);
      writer_.rows(kind_, prepared_);
    } else {
      writer_.rows(kind_, rows);
    }
    return n;
  }

 private:
  KindRowsWriter& writer_;
  RowKind kind_;
  std::string prepared_;
};

class KindSink : public FrameSink {
 public:
  explicit KindSink(KindRowsWriter& writer)
      : buffers_{KindBuffer(writer, RowKind::Telemetry), KindBuffer(writer, RowKind::Gga),
                 KindBuffer(writer, RowKind::Aprs)},
        streams_{std::ostream(&buffers_[0]), std::ostream(&buffers_[1]), std::ostream(&buffers_[2])},
        rows_(make_kind_row_sink(streams_[0], streams_[1], streams_[2])) {}
  void begin_journal(const JournalInfo& i) override { rows_->begin_journal(i); }
  void telemetry(const station::TelemetryRecord& r) override { rows_->telemetry(r); }
  void gga(const station::GgaRecord& r) override { rows_->gga(r); }
  void aprs(const station::AprsRecord& r) override { rows_->aprs(r); }
  void end_journal() override { rows_->end_journal(); }
  void finish() override { rows_->finish(); }

 private:
  // Declaration order matters: the streams point into buffers_ and rows_ writes to the streams, so
  // each is built after what it uses and destroyed before it.
  std::array<KindBuffer, kRowKinds> buffers_;
  std::array<std::ostream, kRowKinds> streams_;
  std::unique_ptr<FrameSink> rows_;
};

}  // namespace

std::unique_ptr<KindRowsWriter> make_split_files(const std::string& dir) { return std::make_unique<SplitFiles>(dir); }

std::unique_ptr<FrameSink> make_kind_sink(KindRowsWriter& writer) { return std::make_unique<KindSink>(writer); }

}  // namespace vorn::decode
