#pragma once
// The output formats of vorn-decode, each a sink of decoded frames that
// writes as the frames arrive (nothing is held back but the KML placemarks,
// which wait in a temporary file).
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "rows/frame_sink.h"
#include "track/prediction_export.h"

namespace vorn::decode {

enum class Format { Csv, Jsonl, Gpx, Kml };

std::optional<Format> parse_format(std::string_view name);

// The CSV header line (without its line end): the columns of every row, in
// order. Rows carry the columns of their kind and leave the others empty.
std::string_view csv_header();

std::unique_ptr<FrameSink> make_sink(Format format, std::ostream& out);
// The rows alone (no CSV header), for a writer that puts the rows of pieces
// of the stream together: CSV and JSON lines, whose finish() only hands the
// rows written so far to `out`, so that it may be called after each piece.
std::unique_ptr<FrameSink> make_row_sink(Format format, std::ostream& out);
// The CSV rows of each kind to a stream of its own, without the empty
// columns of the other kinds (--split's files, the SQLite tables), no
// header; finish() as make_row_sink's.
std::unique_ptr<FrameSink> make_kind_row_sink(std::ostream& telemetry, std::ostream& gga, std::ostream& aprs);

// What --predict adds to a GPX or KML output at its end: the prediction, the
// last position and the landing. `day_start` is the UTC day of the last fix
// (seconds since 1970), for the predicted path's times.
using PredictionMarks = std::function<track::PredictionExport(std::optional<double> day_start)>;
// A GPX (its track held until the end, so that the waypoints come first) or
// a KML sink that adds them; nullptr for the other formats.
std::unique_ptr<FrameSink> make_track_sink_with_prediction(Format format, std::ostream& out, PredictionMarks marks);

// Number text of the CSV and JSON values: rounded to at most `decimals`
// decimals, trailing zeros dropped ("91.56256", "-231", "0").
void append_number(std::string& out, double v, int decimals);
// The texts of two numbers with the same `decimals` (0 to 7), a comma between
// them, as a row's writer converts them together: the same as two
// append_number.
void append_number_pair(std::string& out, double a, double b, int decimals);

}  // namespace vorn::decode
