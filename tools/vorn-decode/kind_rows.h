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

#include "tools/vorn-decode/decoder.h"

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
// raises std::logic_error.
void split_csv_rows(std::string_view csv, std::array<std::string, kRowKinds>& out);

// Where the rows of each kind go.
class KindRowsWriter {
 public:
  virtual ~KindRowsWriter() = default;
  // Whole rows of one kind (split_csv_rows' output).
  virtual void rows(RowKind kind, std::string_view rows) = 0;
  // Everything is written: the outputs take their place.
  virtual void commit() = 0;
};

// --split DIR: DIR/telemetry.csv, DIR/gga.csv, DIR/aprs.csv, each with its
// header, each written beside its place and put there by commit()
// (vcl::ReplacedFile: a link or a file that is not a regular one is refused).
std::unique_ptr<KindRowsWriter> make_split_files(const std::string& dir);

// The CSV writer's rows, cut by kind and handed to `writer` as they are made
// (the decoder of one thread).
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
