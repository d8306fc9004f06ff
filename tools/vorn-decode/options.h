#pragma once
// vorn-decode's options, read from its command line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rows/output.h"

namespace vorn::decode {

struct Options {
  Format format = Format::Csv;
  bool format_given = false;
  bool summary = false;               // --summary: the flight's report instead of the frames
  bool events = false;                // --events: the trackers' events instead of the frames
  std::optional<std::string> alarms;  // --alarms FILE: the [alarms] group of this settings file
  bool predict = false;               // --predict: the landing predictions along the journals
  // --calibrate: the descent law fitted to the journals' descents (the
  // predictor's phases, each journal a flight: predict and each are set with it)
  bool calibrate = false;
  std::optional<std::string> settings;  // --settings FILE: its [prediction] and [payload] groups
  std::optional<std::string> output;
  std::optional<std::int64_t> date;   // --date: days since 1970-01-01
  bool sqlite = false;                // --format sqlite (with -o FILE)
  std::optional<std::string> split;   // --split DIR: the CSV by kind, one file a kind
  int jobs = 1;                       // --jobs N
  std::size_t chunk_bytes = 0;        // --chunk-bytes N (0: the default, 128 KB)
  bool each = false;                  // --each: each journal a flight of its own
  bool quiet = false;
  bool help = false;
  std::vector<std::string> inputs;    // "-" alone when none is given
  std::string error;                  // what is wrong with the command line, empty when nothing
};

// The options of `args` (without the program name), `jobs` when --jobs is
// not given. An option given twice takes its last value; after "--" every
// argument is an input.
Options parse_options(const std::vector<std::string>& args, int default_jobs);

// Days since 1970-01-01 of a date written YYYY-MM-DD; nothing when it is not
// a date of the Gregorian calendar (proleptic before 1582).
std::optional<std::int64_t> parse_date(const std::string& text);

}  // namespace vorn::decode
