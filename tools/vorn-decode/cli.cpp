#include "tools/vorn-decode/cli.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "station/data_age.h"
#include "station/flight_phase.h"
#include "station/landing_predictor.h"
#include "station/prediction_settings.h"
#include "station/value_alarms.h"
#include "text/ansi.h"
#include "text/text_file.h"
#include "tools/vorn-decode/decoder.h"
#include "tools/vorn-decode/events_output.h"
#include "tools/vorn-decode/flight_report.h"
#include "tools/vorn-decode/output.h"
#include "tools/vorn-decode/prediction_output.h"

namespace vorn::decode {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::optional<std::int64_t> parse_date(const std::string& s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
  const int y = std::stoi(s.substr(0, 4));
  const unsigned m = static_cast<unsigned>(std::stoi(s.substr(5, 2)));
  const unsigned d = static_cast<unsigned>(std::stoi(s.substr(8, 2)));
  static const unsigned kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return std::nullopt;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (m == 2 && d == 29 && !leap) return std::nullopt;
  return days_from_civil(y, m, d);
}

std::int64_t utc_day_of(std::time_t t) {
  return static_cast<std::int64_t>(t >= 0 ? t / 86400 : (t - 86399) / 86400);
}

struct Options {
  Format format = Format::Csv;
  bool format_given = false;
  bool summary = false;               // --summary: the flight's report instead of the frames
  bool events = false;                // --events: the trackers' events instead of the frames
  std::optional<std::string> alarms;  // --alarms FILE: the [alarms] group of this settings file
  bool predict = false;               // --predict: the landing predictions along the journals
  std::optional<std::string> settings;  // --settings FILE: the [prediction] group of this settings file
  std::optional<std::string> output;
  std::optional<std::int64_t> date;
  bool quiet = false;
  bool help = false;
  std::vector<std::string> inputs;
  std::string error;
};

Options parse(const std::vector<std::string>& args) {
  Options o;
  bool options_end = false;
  auto value_of = [&](std::size_t& i, const std::string& name) -> std::optional<std::string> {
    const std::string& a = args[i];
    if (a.size() > name.size() && a.compare(0, name.size() + 1, name + "=") == 0) return a.substr(name.size() + 1);
    if (i + 1 >= args.size()) {
      o.error = name + " needs a value";
      return std::nullopt;
    }
    return args[++i];
  };
  for (std::size_t i = 0; i < args.size() && o.error.empty(); ++i) {
    const std::string& a = args[i];
    if (options_end || a == "-" || a.empty() || a[0] != '-') {
      o.inputs.push_back(a);
    } else if (a == "--") {
      options_end = true;
    } else if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "-q" || a == "--quiet") {
      o.quiet = true;
    } else if (a == "--summary") {
      o.summary = true;
    } else if (a == "--events") {
      o.events = true;
    } else if (a == "--format" || a.rfind("--format=", 0) == 0) {
      o.format_given = true;
      if (auto v = value_of(i, "--format")) {
        if (auto f = parse_format(*v)) o.format = *f;
        else o.error = "unknown format '" + *v + "' (csv, jsonl, gpx or kml)";
      }
    } else if (a == "-o" || a == "--output" || a.rfind("--output=", 0) == 0) {
      if (auto v = value_of(i, a == "-o" ? "-o" : "--output")) o.output = *v;
    } else if (a == "--date" || a.rfind("--date=", 0) == 0) {
      if (auto v = value_of(i, "--date")) {
        if (auto d = parse_date(*v)) o.date = *d;
        else o.error = "--date wants YYYY-MM-DD, not '" + *v + "'";
      }
    } else if (a == "--events") {
      o.events = true;
    } else if (a == "--alarms" || a.rfind("--alarms=", 0) == 0) {
      if (auto v = value_of(i, "--alarms")) o.alarms = *v;
    } else if (a == "--predict") {
      o.predict = true;
    } else if (a == "--settings" || a.rfind("--settings=", 0) == 0) {
      if (auto v = value_of(i, "--settings")) o.settings = *v;
    } else {
      o.error = "unknown option '" + a + "'";
    }
  }
  if (o.error.empty() && o.summary + o.events + o.format_given > 1)
    o.error = "--summary, --events and --format do not go together";
  if (o.error.empty() && o.alarms && !o.events) o.error = "--alarms goes with --events";
  if (o.error.empty() && o.predict && (o.summary || o.events))
    o.error = "--predict does not go with --summary or --events";
  if (o.error.empty() && o.predict && o.format_given && o.format != Format::Gpx && o.format != Format::Kml)
    o.error = "--predict goes alone (CSV of the predictions) or with --format gpx or kml";
  if (o.error.empty() && o.settings && !o.predict) o.error = "--settings goes with --predict";
  if (o.inputs.empty()) o.inputs.push_back("-");
  return o;
}

void print_summary(std::ostream& err, const Summary& s) {
  err << "vorn-decode: " << s.lines << " lines read\n"
      << "  telemetry: " << s.tlm_decoded << " decoded, " << s.tlm_rejected << " rejected\n"
      << "  GGA:       " << s.gga_decoded << " decoded, " << s.gga_no_fix << " without fix, " << s.gga_no_altitude
      << " without altitude, " << s.gga_rejected << " rejected\n"
      << "  APRS:      " << s.aprs_decoded << " decoded, " << s.aprs_no_fix << " without fix, " << s.aprs_rejected
      << " rejected\n";
}

std::string system_message(int err) { return err != 0 ? std::strerror(err) : "read error"; }

}  // namespace

std::string help_text() {
  return "Usage: vorn-decode [OPTION]... [FILE]...\n"
         "Decodes VORN journals (or any file of lines) without a window, through the\n"
         "station's own classifier and decoders, and writes the decoded frames.\n"
         "With no FILE, or when FILE is -, reads standard input. Several files are\n"
         "decoded in order, each as one replay of the station.\n"
         "\n"
         "  --format FMT   csv (default): one row per decoded frame, with a header;\n"
         "                 jsonl: one JSON object per decoded frame;\n"
         "                 gpx: the GGA track (UTC time, altitude), GPX 1.1;\n"
         "                 kml: the track as a line with absolute altitude, the APRS\n"
         "                 positions and the start point as placemarks\n"
         "  --summary      instead of the frames, the report of the flight as one JSON\n"
         "                 object: its phase, launch, burst, float and landing (UTC\n"
         "                 seconds of the day, null for what did not happen), maximum\n"
         "                 altitude, duration, ascent rate, descent rate near the\n"
         "                 ground, fastest horizontal speed, ground distance, the fixes\n"
         "                 accepted and refused, and its events\n"
         "  --events       instead of the frames, the events of the stream as JSON lines\n"
         "                 (journal_time, event, source, and what else fits): data\n"
         "                 stale, lost, restored, silence, and the alarms of --alarms\n"
         "  --alarms FILE  with --events: alarms on values from FILE's [alarms] group\n"
         "                 (measure1_min=, measure1_max=, altitude_m_max=, ...)\n"
         "  --predict      instead of the frames, the landing predictions along the\n"
         "                 journals as CSV: one row per accepted fix and kind of\n"
         "                 prediction made at it (journal_time, utc_seconds,\n"
         "                 altitude_m, phase, kind: descent, burst_now or burst_at,\n"
         "                 landing_latitude, landing_longitude, time_to_landing_s,\n"
         "                 v0_m_s); with --format gpx or kml, the track with the last\n"
         "                 prediction, the last position and the landing as waypoints\n"
         "                 or placemarks and the predicted path\n"
         "  --settings FILE  with --predict: the [prediction] group of FILE\n"
         "                 (descent_rate=, burst_altitude=, landing_height=)\n"
         "  -o, --output FILE  write to FILE instead of standard output\n"
         "  --date YYYY-MM-DD  UTC date of the first fix of each journal, for the\n"
         "                 GPX and KML times (default: the file's modification date,\n"
         "                 today for standard input); the date moves on at midnight UTC\n"
         "  -q, --quiet    no summary on standard error\n"
         "  -h, --help     this text\n"
         "\n"
         "The flight's phases come from the GGA fixes whose checksum is right; the\n"
         "journals given are read as one flight.\n"
         "\n"
         "Lines that hold no frame, or frames that do not decode, are counted and\n"
         "skipped; the summary on standard error gives the lines read and the frames\n"
         "of each kind decoded and rejected.\n"
         "\n"
         "Exit status: 0 when every input was read, 1 when an input could not be\n"
         "read, 2 when the command line is wrong or the output cannot be written.\n";
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Options o = parse(args);
  if (!o.error.empty()) {
    err << "vorn-decode: " << o.error << " (see --help)\n";
    return 2;
  }
  if (o.help) {
    out << help_text();
    return 0;
  }

  station::AlarmLimits alarm_limits{};
  if (o.alarms) {
    std::ifstream in(*o.alarms, std::ios::binary);
    std::string text;
    if (in.is_open()) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
      err << "vorn-decode: cannot read '" << *o.alarms << "': " << std::strerror(errno) << "\n";
      return 2;
    }
    const station::AlarmSettings a = station::alarm_settings_from_ini(text);
    if (!a.ok()) {
      err << "vorn-decode: " << *o.alarms << ": " << a.error << "\n";
      return 2;
    }
    alarm_limits = a.limits;
  }

  std::ofstream file_out;
  std::unique_ptr<char[]> file_buffer;
  std::ostream* target = &out;
  if (o.output) {
    file_buffer = std::make_unique<char[]>(1 << 16);
    file_out.rdbuf()->pubsetbuf(file_buffer.get(), 1 << 16);
    file_out.open(*o.output, std::ios::binary | std::ios::trunc);
    if (!file_out) {
      err << "vorn-decode: cannot write '" << *o.output << "': " << std::strerror(errno) << "\n";
      return 2;
    }
    target = &file_out;
  }

  station::PredictionSettings prediction_settings;
  if (o.settings) {
    std::ifstream in(*o.settings, std::ios::binary);
    std::string text;
    if (in.is_open()) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
      err << "vorn-decode: cannot read '" << *o.settings << "': " << std::strerror(errno) << "\n";
      return 2;
    }
    // A value it cannot take is told and left at its default.
    prediction_settings = station::prediction_settings_from_ini(text);
    for (const std::string& e : prediction_settings.errors)
      err << "vorn-decode: " << *o.settings << ": " << vcl::latin1_to_utf8(e) << "\n";
  }
  station::LandingPredictor predictor(prediction_settings);
  predictor.set_restart_at_session(false);
  predictor.set_predict_each_fix(false);

  const bool flight_only = o.summary || o.events;
  const bool predictions_only = o.predict && !o.format_given;
  std::unique_ptr<FrameSink> sink;
  if (flight_only || predictions_only) sink = std::make_unique<FrameSink>();
  else if (o.predict)
    sink = make_track_sink_with_prediction(
        o.format, *target, [&predictor](std::optional<double> day) { return prediction_marks(predictor, day); });
  else sink = make_sink(o.format, *target);
  std::optional<PredictionCsv> prediction_csv;
  if (predictions_only) prediction_csv.emplace(*target, predictor);
  Decoder decoder(*sink);
  // --events: the trackers read the core's stream beside the (silent) frame
  // sink. The journals of one run are one flight: the phase tracker goes on
  // from one to the next.
  EventsOutput events(*target);
  station::DataAgeTracker data_age(events);
  station::ValueAlarms value_alarms(events, alarm_limits);
  station::FlightPhaseTracker phases(o.events ? &events : nullptr);
  phases.set_restart_at_session(false);
  if (o.events) {
    decoder.subscribe(data_age);
    if (o.alarms) decoder.subscribe(value_alarms);
  }
  if (flight_only) decoder.subscribe(phases);
  if (o.predict) decoder.subscribe(predictor);
  bool read_failed = false;
  int index = 0;
  for (const std::string& name : o.inputs) {
    const bool is_stdin = name == "-";
    const std::string path = is_stdin ? "/dev/stdin" : name;
    // A journal keeps every byte as received, a byte 26 included. Standard
    // input is read whatever it is; a named input may be a pipe too, but not
    // a device or a directory.
    vcl::TextRules rules = vcl::kJournalRules;
    rules.kinds = is_stdin ? vcl::FileKinds::Any : vcl::FileKinds::RegularOrPipe;
    std::optional<vcl::TextReader> reader;
    try {
      reader = vcl::TextReader::try_open(path, rules);
    } catch (const vcl::EFileRefused&) {
      err << "vorn-decode: cannot read '" << name << "': not a regular file or a pipe\n";
      read_failed = true;
      continue;
    }
    if (!reader) {
      err << "vorn-decode: cannot read '" << name << "': " << std::strerror(errno) << "\n";
      read_failed = true;
      continue;
    }
    JournalInfo info{index++, name, 0};
    struct stat st {};
    if (o.date) info.utc_day = *o.date;
    else if (!is_stdin && ::stat(path.c_str(), &st) == 0) info.utc_day = utc_day_of(st.st_mtime);
    else info.utc_day = utc_day_of(std::time(nullptr));
    try {
      decoder.decode(*reader, info);
    } catch (const vcl::EInOutError& e) {
      err << "vorn-decode: cannot read '" << name << "': " << system_message(e.error_code) << "\n";
      read_failed = true;
    }
  }
  decoder.finish();
  if (o.summary) *target << flight_report_json(phases.snapshot()) << '\n';
  target->flush();
  if (!o.quiet) print_summary(err, decoder.summary());
  if (!*target) {
    err << "vorn-decode: cannot write " << (o.output ? "'" + *o.output + "'" : std::string("standard output"))
        << "\n";
    return 2;
  }
  if (o.output) {
    file_out.close();
    if (!file_out) {
      err << "vorn-decode: cannot write '" << *o.output << "'\n";
      return 2;
    }
  }
  return read_failed ? 1 : 0;
}

}  // namespace vorn::decode
