#pragma once
// The CSV's rows by kind: telemetry, GGA and APRS rows each with the columns
// of the CSV less the empty ones of the other kinds (same names, same texts),
// for --split and --format sqlite. They are cut from the rows the CSV writer
// writes, so that a number reads the same in both.
#include <array>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "rows/frame_sink.h"

namespace vorn::decode {

enum class RowKind { Telemetry = 0, Gga = 1, Aprs = 2 };
inline constexpr int kRowKinds = 3;

// telemetry, gga, aprs: the file's name without ".csv", the table's name.
std::string_view kind_name(RowKind k);

// The columns of a kind's rows, in order: journal, line, kind, journal_time,
// then the kind's own.
const std::vector<std::string>& kind_columns(RowKind k);

// Appends the rows of `csv` (whole rows of the CSV as its writer writes them,
// each ending in CR LF; fields quoted where they need it) to out[kind], each
// row cut to its kind's columns and ending in CR LF. A row of the wrong shape
// raises std::logic_error. The rows of make_kind_row_sink are written so
// from the start; this cut is what they are checked against.
void split_csv_rows(std::string_view csv, std::array<std::string, kRowKinds>& out);

// Where the rows of each kind go.
class KindRowsWriter {
 public:
  virtual ~KindRowsWriter() = default;
  // Whether the writer takes its rows prepared (prepare()): the work that
  // does not depend on what was written before, done on any thread (the
  // threads of vorn-decode), so that the one writer only writes.
  virtual bool prepares() const { return false; }
  // Turns whole rows of one kind (as rows() takes them unprepared) into
  // what rows() takes; may be called on several threads at once. Raises
  // std::logic_error for a row of the wrong shape.
  virtual void prepare(RowKind, std::string_view rows, std::string& prepared) const { prepared.assign(rows); }
  // Whole rows of one kind, with the columns of their kind (kind_columns),
  // or what prepare() made of them when the writer prepares().
  virtual void rows(RowKind kind, std::string_view rows) = 0;
  // Everything is written: the outputs take their place.
  virtual void commit() = 0;
};

// --split DIR: DIR/telemetry.csv, DIR/gga.csv, DIR/aprs.csv, each with its
// header, each written beside its place and put there by commit()
// (vcl::ReplacedFile: a link or a file that is not a regular one is refused).
std::unique_ptr<KindRowsWriter> make_split_files(const std::string& dir);

// The rows of each kind (make_kind_row_sink), handed to `writer` as they
// are made (the decoder of one thread).
std::unique_ptr<FrameSink> make_kind_sink(KindRowsWriter& writer);

// A stream buffer that appends what is written to a string (`to`, which
// its user points where the text shall go).
class StringBuffer : public std::streambuf {
 public:
  std::string* to = nullptr;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    to->append(s, static_cast<std::size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) to->push_back(static_cast<char>(c));
    return traits_type::not_eof(c);
  }
};

}  // namespace vorn::decode
