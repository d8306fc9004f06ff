/*
 * Turns the command line into an Options value with the help of CLI11. Callbacks check and store
 * each value during the parse and throw Refused for a bad one; after the parse come the unknown
 * options and then the combinations, through conflicts(). Failures of these checks and CLI11's own
 * parse errors all end as text in Options::error, so a caller has to look there before using the
 * rest.
 */
#include "tools/vorn-decode/options.h"

#include <CLI/CLI.hpp>

#include <chrono>

namespace vorn::decode {
namespace {

// A value that the command line cannot take: its text is the error.
struct Refused {
  std::string message;
};

// A whole number of at least 1 (and at most `max`).
std::optional<long long> positive(const std::string& s, long long max) {
  // At most 18 digits are taken, so v stays below 10^18 and the sum in the loop cannot overflow a
  // long long. Signs and spaces are refused by the digit test; leading zeros pass, so "0012" gives
  // 12.
  if (s.empty() || s.size() > 18) return std::nullopt;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < 1 || v > max) return std::nullopt;
  return v;
}

// The checks that need every option: what does not go together.
std::string conflicts(const Options& o) {
  // The tests run from top to bottom and the first that matches gives the message, so a command
  // line with several conflicts is told of one.
  if (o.upload && (o.predict || o.calibrate || o.summary || o.events || o.format_given || o.split || o.output ||
                   o.alarms || o.each))
    return "--upload goes alone, with --settings FILE (and --date)";
  if (o.upload && !o.settings) return "--upload needs --settings FILE (its [sondehub] and [payload] groups)";
  if (o.calibrate && (o.predict || o.summary || o.events || o.format_given || o.split || o.output || o.sqlite))
    return "--calibrate goes alone (with --settings, --each is implied)";
  // The bools add up as 0 or 1, so a sum above 1 means that at least two of the three were given.
  if (o.summary + o.events + o.format_given > 1) return "--summary, --events and --format do not go together";
  if (o.alarms && !o.events) return "--alarms goes with --events";
  if (o.split && (o.summary || o.events || o.format_given))
    return "--split writes CSV files by kind: no --format, --summary or --events with it";
  if (o.split && o.output) return "--split DIR writes its own files: no -o with it";
  if (o.sqlite && !o.output) return "--format sqlite needs -o FILE";
  if (o.predict && (o.summary || o.events)) return "--predict does not go with --summary or --events";
  // This looks at format_given and not at the format alone, because CSV is also the default:
  // --predict by itself passes, --predict --format csv is refused.
  if (o.predict && o.format_given && o.format != Format::Gpx && o.format != Format::Kml)
    return "--predict goes alone (CSV of the predictions) or with --format gpx or kml";
  if (o.settings && !o.predict && !o.calibrate && !o.summary && !o.events && !o.upload)
    return "--settings goes with --predict, --summary or --events";
  if (o.predict && (o.split || o.sqlite)) return "--predict does not go with --split or --format sqlite";
  return {};
}

}  // namespace

std::optional<std::int64_t> parse_date(const std::string& s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  // The digits are checked before std::stoi, which would otherwise accept a sign or a leading
  // space and throw on letters.
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(std::stoi(s.substr(0, 4))),
                                         std::chrono::month(static_cast<unsigned>(std::stoi(s.substr(5, 2)))),
                                         std::chrono::day(static_cast<unsigned>(std::stoi(s.substr(8, 2))))};
  // The shape alone lets 2023-02-29 through; ok() refuses it. 2024-02-29 passes and gives 19782
  // days.
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days(date).time_since_epoch().count();
}

Options parse_options(const std::vector<std::string>& args, int default_jobs) {
  Options o;
  o.jobs = default_jobs;
  CLI::App app("", "vorn-decode");
  app.set_help_flag();  // -h and --help print help_text(), below
  app.allow_extras();   // an unknown option is told by its name, below
  // New options copy these defaults when they are added, so this has to stand before the first
  // add_flag or add_option.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // Without the flag override a flag takes no value, so --quiet=false is an error.
  const auto flag = [&](const std::string& names, bool& to) { app.add_flag(names, to)->disable_flag_override(); };
  flag("-h,--help", o.help);
  flag("-q,--quiet", o.quiet);
  flag("--summary", o.summary);
  flag("--events", o.events);
  flag("--each", o.each);
  flag("--predict", o.predict);
  flag("--calibrate", o.calibrate);
  flag("--upload", o.upload);

  // Each value is checked as it comes: a wrong one is an error even when a
  // later one would do.
  std::string text;
  app.add_option("--format", text)->each([&](const std::string& v) {
    o.format_given = true;
    // Set anew for each --format, so that a later one undoes an earlier sqlite: after "--format
    // sqlite --format gpx" the flag is false and the format is Gpx.
    o.sqlite = v == "sqlite";
    if (o.sqlite) o.format = Format::Csv;  // its rows are the CSV's, by kind
    else if (auto f = parse_format(v)) o.format = *f;
    else throw Refused{"unknown format '" + v + "' (csv, jsonl, gpx, kml or sqlite)"};
  });
  app.add_option("-o,--output", text)->each([&](const std::string& v) { o.output = v; });
  app.add_option("--date", text)->each([&](const std::string& v) {
    if (auto d = parse_date(v)) o.date = *d;
    else throw Refused{"--date wants YYYY-MM-DD, not '" + v + "'"};
  });
  app.add_option("--alarms", text)->each([&](const std::string& v) { o.alarms = v; });
  app.add_option("-j,--jobs", text)->each([&](const std::string& v) {
    if (auto n = positive(v, 1024)) o.jobs = static_cast<int>(*n);
    else throw Refused{"--jobs wants a number of threads from 1 to 1024, not '" + v + "'"};
  });
  app.add_option("--chunk-bytes", text)->each([&](const std::string& v) {
    if (auto n = positive(v, 1LL << 30)) o.chunk_bytes = static_cast<std::size_t>(*n);
    else throw Refused{"--chunk-bytes wants a number of bytes from 1 to 1073741824, not '" + v + "'"};
  });
  app.add_option("--split", text)->each([&](const std::string& v) {
    if (v.empty()) throw Refused{"--split needs a folder"};
    o.split = v;
  });
  app.add_option("--settings", text)->each([&](const std::string& v) { o.settings = v; });
  app.add_option("inputs", o.inputs);

  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
    // What is left is the unknown options, and the "--" that ended them.
    for (const std::string& a : app.remaining())
      if (a != "--") throw Refused{"unknown option '" + a + "'"};
    o.error = conflicts(o);
    // Comes after conflicts(), which refuses --calibrate together with --predict: set earlier, the
    // implied predict would make every --calibrate an error.
    if (o.calibrate) o.predict = o.each = true;
  } catch (const Refused& r) {
    o.error = r.message;
  } catch (const CLI::ParseError& e) {
    o.error = e.what();
  }
  if (o.inputs.empty()) o.inputs.push_back("-");
  return o;
}

}  // namespace vorn::decode
