/*
 * Runs the vorn-decode command line from the parsed options to the exit status. run() picks the
 * output (rows, files by kind, a track, predictions, a calibration, events or a flight report),
 * then read_journals() opens the inputs in turn and hands them to a decoder. On one thread a
 * Decoder passes records to the sink, the trackers and the predictor. On several, worker threads
 * decode chunks, and a ChunkOutput writes them in journal order. The output is committed, flushed
 * and checked only after the last journal, because the exit status depends on it.
 */
#include "tools/vorn-decode/cli.h"

#include <sched.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>

#include "rows/kind_rows.h"
#include "rows/output.h"
#include "station/data_age.h"
#include "station/flight_phase.h"
#include "station/landing_predictor.h"
#include "station/payload_identity.h"
#include "station/prediction_settings.h"
#include "station/value_alarms.h"
#include "text/ansi.h"
#include "text/replaced_file.h"
#include "text/text_file.h"
#include "tools/vorn-decode/chunk_decode.h"
#include "tools/vorn-decode/decoder.h"
#include "tools/vorn-decode/default_jobs.h"
#include "tools/vorn-decode/events_output.h"
#include "tools/vorn-decode/flight_report.h"
#include "tools/vorn-decode/options.h"
#include "tools/vorn-decode/parallel_decode.h"
#include "tools/vorn-decode/calibration.h"
#include "tools/vorn-decode/prediction_output.h"
#include "tools/vorn-decode/sqlite_output.h"

namespace vorn::decode {
namespace {

// The UTC day of a time, days since 1970-01-01.
std::int64_t utc_day_of(std::time_t t) {
  // The floor rounds towards earlier days, also before 1970: 86399 gives 0, 86400 gives 1 and -1
  // gives -1.
  return std::chrono::floor<std::chrono::days>(std::chrono::sys_seconds(std::chrono::seconds(t)))
      .time_since_epoch()
      .count();
}

// Printed on the error stream, so that the decoded output holds nothing but its own format.
void print_summary(std::ostream& err, const Summary& s) {
  err << "vorn-decode: " << s.lines << " lines read\n"
      << "  telemetry: " << s.tlm_decoded << " decoded, " << s.tlm_rejected << " rejected\n"
      << "  GGA:       " << s.gga_decoded << " decoded, " << s.gga_no_fix << " without fix, " << s.gga_no_altitude
      << " without altitude, " << s.gga_rejected << " rejected\n"
      << "  APRS:      " << s.aprs_decoded << " decoded, " << s.aprs_no_fix << " without fix, " << s.aprs_rejected
      << " rejected\n";
}

// A code of 0 means that no system error was recorded; strerror(0) would then print a text that
// speaks of success.
std::string system_message(int err) { return err != 0 ? std::strerror(err) : "read error"; }

}  // namespace

namespace {

// The trackers of one flight (--events, --alarms, --summary): the journals of
// a run are one flight, or each one of its own with --each.
struct FlightTrackers {
  // Without --events the phase tracker gets no events output, so a --summary run follows the
  // phases without printing event lines.
  FlightTrackers(EventsOutput& events, const station::AlarmLimits& limits, bool with_events,
                 const station::PayloadSettings& payload)
      : data_age(events), value_alarms(events, limits), phases(with_events ? &events : nullptr) {
    // The tracker does not restart at a new session, because several journals may make up one
    // flight. A new flight gets new trackers instead, through Flights::restart().
    phases.set_restart_at_session(false);
    phases.set_payload(payload);
  }
  station::DataAgeTracker data_age;
  station::ValueAlarms value_alarms;
  station::FlightPhaseTracker phases;
};

// Owns the trackers of the current flight and the list of those that the options ask for. The list
// points into the current trackers, so a caller must read consumers() again after restart() and
// must not use the old pointers after end().
class Flights {
 public:
  Flights(const Options& o, EventsOutput& events, const station::AlarmLimits& limits,
          const station::PayloadSettings& payload, std::ostream& target)
      : o_(o), events_(events), limits_(limits), payload_(payload), target_(target) {
    start();
  }
  // Ends the flight (its --summary report) and starts the next.
  void restart() {
    // The old flight ends first, as its report is made from the trackers that start() replaces.
    end();
    start();
  }
  void end() {
    // Resetting the trackers makes a second end() print nothing, so a flight is reported once.
    if (o_.summary && current_) target_ << flight_report_json(current_->phases.snapshot()) << '\n';
    current_.reset();
  }
  // The readers of the stream after the output's, in the order of the
  // station: the age of the data, the alarms, the phases.
  const std::vector<station::Consumer*>& consumers() const { return consumers_; }

 private:
  void start() {
    // The three trackers are made whatever the options; only those listed below receive records.
    current_ = std::make_unique<FlightTrackers>(events_, limits_, o_.events, payload_);
    consumers_.clear();
    if (o_.events) {
      consumers_.push_back(&current_->data_age);
      if (o_.alarms) consumers_.push_back(&current_->value_alarms);
    }
    // The phases serve both the report and the events, so either option lists them; the data age
    // and the alarms belong to --events alone.
    if (o_.summary || o_.events) consumers_.push_back(&current_->phases);
  }

  const Options& o_;
  EventsOutput& events_;
  station::AlarmLimits limits_;
  station::PayloadSettings payload_;
  std::ostream& target_;
  std::unique_ptr<FlightTrackers> current_;
  std::vector<station::Consumer*> consumers_;
};

// A chunk's records through a thread's sink of rows (writing wherever the
// caller pointed it), the chunk's summary with them.
void format_rows(FrameSink& sink, SinkFeed& feed, DecodedChunk& c) {
  // The feed serves one chunk after another, so its counts start from zero here. Without that, a
  // second chunk would carry the first one's counts again and write() would add them twice.
  feed.summary() = Summary{};
  // Called for each chunk, not just a journal's first: the chunk that this thread's sink formatted
  // before may belong to another journal. The end of the journal is told with its last chunk only.
  sink.begin_journal(*c.journal);
  station::Consumer* const consumers[] = {&feed};
  // The chunk must have passed the ChunkSequencer, since delivery starts from the counters stored
  // in it.
  deliver(c, consumers);
  if (c.last) sink.end_journal();
  sink.finish();
  c.summary = feed.summary();
}

// CSV or JSON lines made by the threads, each chunk's rows written in order.
class StreamChunks : public ChunkOutput {
 public:
  StreamChunks(Format format, std::ostream& target, Summary& summary)
      : format_(format), target_(target), summary_(summary) {}
  // Each call makes a writer with its own buffer, stream, sink and feed, so formatters share no
  // state for writing rows.
  std::unique_ptr<ChunkFormatter> formatter() override { return std::make_unique<Rows>(format_); }
  void write(DecodedChunk& c) override {
    // The rows are already text here, which leaves the ordered step only a copy and a sum.
    target_.write(c.output.data(), static_cast<std::streamsize>(c.output.size()));
    summary_ += c.summary;
  }

 protected:
  // A thread's writer of rows: the format's own sink, writing into the chunk.
  class Rows : public ChunkFormatter {
   public:
    explicit Rows(Format format) : stream_(&buffer_), sink_(make_row_sink(format, stream_)), feed_(*sink_) {}
    void format(DecodedChunk& c) override { format(c, c.output); }
    // The rows into `out` (cleared first; its capacity is kept).
    void format(DecodedChunk& c, std::string& out) {
      out.clear();
      // The sink keeps the same stream for its whole life; only the string behind the stream
      // changes from chunk to chunk.
      buffer_.to = &out;
      format_rows(*sink_, feed_, c);
      // Detached once the rows are made, so that the buffer keeps no pointer to a chunk that moves
      // on to the writer and to later turns.
      buffer_.to = nullptr;
    }

   private:
    // The order of these members matters: the stream is built on the buffer, the sink on the
    // stream and the feed on the sink, and members are initialised in the order of their
    // declaration.
    StringBuffer buffer_;
    std::ostream stream_;
    std::unique_ptr<FrameSink> sink_;
    SinkFeed feed_;
  };

  Format format_;
  std::ostream& target_;
  Summary& summary_;
};

// --split and --format sqlite: the CSV rows of each kind made by the
// threads, handed to the one writer in order.
class KindChunks : public StreamChunks {
 public:
  // The base class needs a stream, but formatter() and write() are both overridden here, so no
  // rows go to it.
  KindChunks(KindRowsWriter& writer, std::ostream& unused, Summary& summary)
      : StreamChunks(Format::Csv, unused, summary), writer_(writer) {}
  std::unique_ptr<ChunkFormatter> formatter() override { return std::make_unique<KindRows>(writer_); }
  void write(DecodedChunk& c) override {
    // A kind without rows in this chunk is passed over, so the writer is not called with an empty
    // text.
    for (int k = 0; k < kRowKinds; ++k)
      if (!c.kind_output[k].empty()) writer_.rows(RowKind(k), c.kind_output[k]);
    summary_ += c.summary;
  }

 private:
  // A thread's writer of rows, each kind's into the chunk's rows of that kind.
  class KindRows : public ChunkFormatter {
   public:
    explicit KindRows(const KindRowsWriter& writer) : writer_(writer) {}
    void format(DecodedChunk& c) override {
      for (int k = 0; k < kRowKinds; ++k) {
        c.kind_output[k].clear();  // its capacity is kept from the chunk's earlier turns
        // The three kinds are pointed at the chunk's three strings before delivery, as a single
        // pass over the records fills them all.
        buffers_[k].to = &c.kind_output[k];
      }
      format_rows(*sink_, feed_, c);
      for (StringBuffer& b : buffers_) b.to = nullptr;
      // A writer that wants no preparation takes the CSV text as it stands. Otherwise the
      // conversion is done here, on the formatting thread, which takes that work off the single
      // writer.
      if (!writer_.prepares()) return;
      for (int k = 0; k < kRowKinds; ++k) {
        writer_.prepare(RowKind(k), c.kind_output[k], prepared_);
        // The swap hands over the prepared text without a copy, and the chunk's old string becomes
        // the room for the next kind.
        c.kind_output[k].swap(prepared_);
      }
    }

   private:
    const KindRowsWriter& writer_;
    std::string prepared_;
    // Declared before the streams, and the streams before the sink, because each is built on the
    // one above it.
    std::array<StringBuffer, kRowKinds> buffers_;
    std::array<std::ostream, kRowKinds> streams_{std::ostream(&buffers_[0]), std::ostream(&buffers_[1]),
                                                 std::ostream(&buffers_[2])};
    std::unique_ptr<FrameSink> sink_ = make_kind_row_sink(streams_[0], streams_[1], streams_[2]);
    SinkFeed feed_{*sink_};
  };
  KindRowsWriter& writer_;
};

// GPX, KML, --summary, --events: the records handed in order to the one
// sink and to the trackers.
class RecordChunks : public ChunkOutput {
 public:
  RecordChunks(FrameSink& sink, Flights& flights) : feed_(sink), flights_(flights) {}
  // The one sink and the trackers carry state from record to record, so delivery happens here, in
  // chunk order, and not in a formatter.
  void write(DecodedChunk& c) override {
    if (c.first) {
      // The first journal uses the trackers that Flights made when it was constructed. With --each
      // and three journals there are thus two restarts, and the third flight is ended by run().
      if (c.new_flight && journals_ > 0) flights_.restart();
      ++journals_;
      // The list is built again for each journal, since a restart replaces the trackers it points
      // to. The feed stays first, so the sink sees a record before the trackers do.
      consumers_.assign(1, &feed_);
      consumers_.insert(consumers_.end(), flights_.consumers().begin(), flights_.consumers().end());
      // The consumers must learn of the replay before its first line is delivered.
      begin_session(consumers_);
      feed_.sink().begin_journal(*c.journal);
    }
    deliver(c, consumers_);
    if (c.last) feed_.sink().end_journal();
  }
  // Counts of the whole run, as this feed is not reset between chunks; run() adds them once at the
  // end.
  const Summary& summary() const { return feed_.summary(); }

 private:
  SinkFeed feed_;
  Flights& flights_;
  std::vector<station::Consumer*> consumers_;
  int journals_ = 0;
};

// The journals of the command line, opened in turn: each one that opens goes
// to `decode`, each one that does not is reported.
template <class Decode>
bool read_journals(const Options& o, std::ostream& err, Decode&& decode) {
  // Becomes true as soon as one input fails, but the loop goes on, so one bad name does not stop
  // the other journals.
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
      // Two kinds of failure come back from here: an exception when the file opened but its kind
      // is refused, and an empty result, with errno set, when it could not be opened.
      reader = vcl::TextReader::try_open(path, rules);
    } catch (const vcl::EFileRefused&) {
      // The journal rules set no bound on the size of the file or its lines, so the kind of file
      // is the one reason for a refusal and `why` need not be looked at.
      err << "vorn-decode: cannot read '" << name << "': not a regular file or a pipe\n";
      read_failed = true;
      continue;
    }
    if (!reader) {
      err << "vorn-decode: cannot read '" << name << "': " << std::strerror(errno) << "\n";
      read_failed = true;
      continue;
    }
    // The index counts only the journals that opened. If the second of three names is missing, the
    // other two get 0 and 1.
    JournalInfo info{index++, name, 0};
    struct stat st {};
    // The day comes from --date first, then from the file's modification time, and from today's
    // date for standard input or when stat fails.
    if (o.date) info.utc_day = *o.date;
    else if (!is_stdin && ::stat(path.c_str(), &st) == 0) info.utc_day = utc_day_of(st.st_mtime);
    else info.utc_day = utc_day_of(std::time(nullptr));
    // Only input errors are handled here, and the next journal is then tried. Other exceptions
    // leave the loop and reach run(), which treats them as a failed output.
    try {
      decode(*reader, info, path);
    } catch (const vcl::EInOutError& e) {
      err << "vorn-decode: cannot read '" << name << "': " << system_message(e.error_code) << "\n";
      read_failed = true;
    }
  }
  return read_failed;
}

// Turns the reason for a refused output into words; apart from a link, each reason reads as a file
// of the wrong kind.
std::string refusal(const vcl::EFileRefused& e) {
  return e.why == vcl::EFileRefused::Why::Link ? "a symbolic link is there" : "not a regular file";
}

}  // namespace

// The text states rules that are kept elsewhere, such as the exit statuses in run() and the choice
// of date in read_journals(), so a change to either needs the same change here.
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
         "  --format sqlite -o FILE  an SQLite database of tables telemetry, gga and\n"
         "                 aprs, with the CSV's columns, typed\n"
         "  --split DIR    the CSV by kind, without the empty columns of the other\n"
         "                 kinds: DIR/telemetry.csv, DIR/gga.csv, DIR/aprs.csv (DIR is\n"
         "                 made when missing)\n"
         "  --jobs N       decode on N threads (default: the cores it may run on that\n"
         "                 no other task is running on when two or more are and\n"
         "                 the journals hold 24 MB or more, else 1); the output\n"
         "                 is the same whatever N\n"
         "  --each         each journal a flight of its own: its elapsed time, counters\n"
         "                 and (--summary) report start afresh\n"
         "  --predict      instead of the frames, the landing predictions along the\n"
         "                 journals as CSV: one row per accepted fix and kind of\n"
         "                 prediction made at it (journal_time, utc_seconds,\n"
         "                 altitude_m, phase, kind: descent, burst_now or burst_at,\n"
         "                 landing_latitude, landing_longitude, time_to_landing_s,\n"
         "                 v0_m_s, uncertainty_m: the radius in metres the landing came\n"
         "                 down inside at three checkpoints in four on real flights);\n"
         "                 with --format gpx or kml, the track with the last\n"
         "                 prediction, the last position and the landing as waypoints\n"
         "                 or placemarks and the predicted path\n"
         "  --calibrate    instead of the frames, the descent law fitted to the descents\n"
         "                 of the journals (earlier flights of the same parachute and\n"
         "                 payload, each journal a flight): the lines of a [prediction]\n"
         "                 group (descent_rate=, descent_exponent=) on standard output,\n"
         "                 each flight's fit on standard error\n"
         "  --settings FILE  with --predict: the [prediction] group of FILE\n"
         "                 (descent_rate=, descent_exponent=, burst_altitude=,\n"
         "                 landing_height=, descent_wind_fade=); with\n"
         "                 --predict, --summary or --events: its [payload] callsign=\n"
         "                 (the payload's APRS sources, SSID included, comma-separated;\n"
         "                 without it the payload is recognised from the GGA track)\n"
         "  -o, --output FILE  write to FILE instead of standard output (an SQLite\n"
         "                 FILE, like --split's files, is written beside its place and\n"
         "                 then replaces it whole; a link there is refused)\n"
         "  --date YYYY-MM-DD  UTC date of the first fix of each journal, for the\n"
         "                 GPX and KML times (default: the file's modification date,\n"
         "                 today for standard input); the date moves on at midnight UTC\n"
         "  -q, --quiet    no summary on standard error\n"
         "  -h, --help     this text\n"
         "\n"
         "The flight's phases and the predictions come from the accepted positions:\n"
         "the GGA fixes whose checksum is right and the payload's APRS positions, each\n"
         "believable against the track (--summary counts the refused ones by reason);\n"
         "the journals given are read as one flight (unless --each).\n"
         "\n"
         "Lines that hold no frame, or frames that do not decode, are counted and\n"
         "skipped; the summary on standard error gives the lines read and the frames\n"
         "of each kind decoded and rejected.\n"
         "\n"
         "Exit status: 0 when every input was read, 1 when an input could not be\n"
         "read, 2 when the command line is wrong or the output cannot be written.\n";
}

namespace {

// The whole of a settings file named on the command line (--alarms,
// --settings); false, told on `err`, when it cannot be read.
bool read_settings_file(const std::string& path, std::string& text, std::ostream& err) {
  // Opened in binary mode, so the parser gets the bytes unchanged. An empty file is no error: it
  // gives an empty text and true.
  std::ifstream in(path, std::ios::binary);
  if (in.is_open()) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    err << "vorn-decode: cannot read '" << path << "': " << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

}  // namespace

// Returns 2 for a wrong command line, an unreadable settings file or a failed output, 1 when an
// input could not be read or a calibration found no descent, and 0 otherwise. When both an output
// and an input fail, the result is 2.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // --jobs not given: 0, chosen once the journals are known.
  Options o = parse_options(args, 0);
  // The thread count is chosen only for a valid command line, because the choice looks at the
  // input files.
  if (o.error.empty() && o.jobs == 0) o.jobs = default_jobs(o.inputs);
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
    std::string text;
    // The alarms are read before the output is opened, so a bad alarms file ends the run without
    // truncating an earlier output.
    if (!read_settings_file(*o.alarms, text, err)) return 2;
    const station::AlarmSettings a = station::alarm_settings_from_ini(text);
    if (!a.ok()) {
      err << "vorn-decode: " << *o.alarms << ": " << a.error << "\n";
      return 2;
    }
    alarm_limits = a.limits;
  }

  // --split and --format sqlite: the rows by kind, to files that take their
  // place at the end.
  std::unique_ptr<KindRowsWriter> kinds;
  // The folder or database name, kept for the error messages here and after the decoding.
  const std::string kinds_name = o.split ? *o.split : o.sqlite ? *o.output : std::string();
  if (o.split || o.sqlite) {
    try {
      if (o.split) {
        struct stat st {};
        // EEXIST is let through: something else may have made the folder between the stat and the
        // mkdir. The next check decides whether it really is a folder.
        if (::stat(o.split->c_str(), &st) != 0 && ::mkdir(o.split->c_str(), 0777) != 0 && errno != EEXIST) {
          err << "vorn-decode: cannot make '" << *o.split << "': " << std::strerror(errno) << "\n";
          return 2;
        }
        if (::stat(o.split->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
          err << "vorn-decode: cannot write in '" << *o.split << "': not a folder\n";
          return 2;
        }
        kinds = make_split_files(*o.split);
      } else {
        kinds = make_sqlite_writer(*o.output);
      }
    } catch (const vcl::EOutputRefused& e) {
      // Caught ahead of the general handler because it names the exact file refused, which within
      // a --split folder is more than the folder's name.
      err << "vorn-decode: cannot write '" << e.path << "': " << refusal(e) << "\n";
      return 2;
    } catch (const std::exception& e) {
      err << "vorn-decode: cannot write '" << kinds_name << "': " << e.what() << "\n";
      return 2;
    }
  }

  std::ofstream file_out;
  std::unique_ptr<char[]> file_buffer;
  std::ostream* target = &out;
  if (o.output && !o.sqlite) {
    file_buffer = std::make_unique<char[]>(1 << 16);
    // The 64 KB buffer is set before open(), as libstdc++ ignores one given to a file that is
    // already open.
    file_out.rdbuf()->pubsetbuf(file_buffer.get(), 1 << 16);
    file_out.open(*o.output, std::ios::binary | std::ios::trunc);
    if (!file_out) {
      err << "vorn-decode: cannot write '" << *o.output << "': " << std::strerror(errno) << "\n";
      return 2;
    }
    // From here on the output goes through `target`, whether it is a file or the caller's stream.
    target = &file_out;
  }

  station::PredictionSettings prediction_settings;
  station::PayloadSettings payload_settings;
  if (o.settings) {
    std::string text;
    if (!read_settings_file(*o.settings, text, err)) return 2;
    // A value it cannot take is told and left at its default.
    if (o.predict) prediction_settings = station::prediction_settings_from_ini(text);
    payload_settings = station::payload_settings_from_ini(text);
    for (const auto* errors : {&prediction_settings.errors, &payload_settings.errors})
      for (const std::string& e : *errors) err << "vorn-decode: " << *o.settings << ": " << vcl::latin1_to_utf8(e) << "\n";
  }
  // Declared before the sink, the prediction CSV and the calibration, which refer to it, so that
  // it is destroyed after them.
  station::LandingPredictor predictor(prediction_settings);
  predictor.set_payload(payload_settings);
  predictor.set_restart_at_session(o.each);
  predictor.set_predict_each_fix(false);

  const bool flight_only = o.summary || o.events;
  // A format given with --predict asks for a track with the prediction drawn in, so the CSV of
  // predictions is written only without one.
  const bool predictions_only = o.predict && !o.format_given && !o.calibrate;
  std::unique_ptr<FrameSink> sink;
  // The order of the tests matters: a report, events, predictions or a calibration replace the
  // frames, so they take the silent sink first. The track sink asks for the prediction marks
  // through a callback, since the prediction is not known until journals have been read.
  if (flight_only || predictions_only || o.calibrate) sink = std::make_unique<FrameSink>();
  else if (kinds) sink = make_kind_sink(*kinds);
  else if (o.predict)
    sink = make_track_sink_with_prediction(
        o.format, *target, [&predictor](std::optional<double> day) { return prediction_marks(predictor, day); });
  else sink = make_sink(o.format, *target);
  std::optional<PredictionCsv> prediction_csv;
  if (predictions_only) prediction_csv.emplace(*target, predictor);
  std::optional<DescentCalibration> calibration;
  if (o.calibrate) calibration.emplace(predictor);
  // --events: the trackers read the core's stream beside the (silent) frame
  // sink. The journals of one run are one flight (each its own with --each):
  // the phase tracker goes on from one to the next.
  EventsOutput events(*target);
  Flights flights(o, events, alarm_limits, payload_settings, *target);
  Summary summary;
  bool read_failed = false;
  // A failed write is kept here rather than returned at once, so that the flight's end and the
  // summary below still run.
  std::optional<std::string> write_error;

  // The predictor reads the stream line after line: --predict decodes on
  // one thread.
  if (o.jobs <= 1 || o.predict) {
    // One thread: the station core itself, line after line.
    std::unique_ptr<Decoder> decoder;
    // Replaces the decoder for a new flight. The old one's counts are added first, as they would
    // be lost with it, and the new one subscribes the trackers that `flights` holds at that
    // moment.
    const auto start_decoder = [&] {
      if (decoder) summary += decoder->summary();
      decoder = std::make_unique<Decoder>(*sink);
      for (station::Consumer* c : flights.consumers()) decoder->subscribe(*c);
      // The calibration also gets its fixes through this subscription, as it listens to the
      // predictor and not to the decoder.
      if (o.predict) decoder->subscribe(predictor);
    };
    start_decoder();
    int journals = 0;
    try {
      read_failed = read_journals(o, err, [&](vcl::TextReader& reader, const JournalInfo& info, const std::string& path) {
        // Told before the first line, so that the journal's fixes go to its own entry.
        if (calibration) calibration->journal_started(path);
        if (o.each && journals++ > 0) {
          // The trackers are renewed before the decoder: in the other order the new decoder would
          // be subscribed to those about to be destroyed.
          flights.restart();
          start_decoder();
        }
        decoder->decode(reader, info);
      });
      sink->finish();
    } catch (const std::exception& e) {
      // Input errors were already handled inside read_journals(), so what arrives here is reported
      // as an output that cannot be written.
      write_error = e.what();
    }
    // Adds the last decoder's counts; start_decoder() added those of the earlier ones.
    summary += decoder->summary();
  } else {
    ParallelOptions po;
    po.jobs = o.jobs;
    po.chunk_bytes = o.chunk_bytes;
    po.each = o.each;
    std::unique_ptr<ChunkOutput> chunks;
    // Does not own the object: `chunks` does, and this pointer only serves to read the summary
    // after the decoding.
    RecordChunks* records = nullptr;
    if (kinds) {
      // This output and StreamChunks add to `summary` themselves, chunk by chunk, while
      // RecordChunks keeps its own counts until the end.
      chunks = std::make_unique<KindChunks>(*kinds, *target, summary);
      po.slow_writer = kinds->prepares();  // SQLite's inserts
    } else if (!flight_only && (o.format == Format::Csv || o.format == Format::Jsonl)) {
      sink->finish();  // the CSV header, before the rows of the threads
      chunks = std::make_unique<StreamChunks>(o.format, *target, summary);
    } else {
      auto r = std::make_unique<RecordChunks>(*sink, flights);
      records = r.get();
      // As the Decoder sets its core: the sink's need, or a tracker's.
      po.projection = sink->needs_projection() || !flights.consumers().empty();
      chunks = std::move(r);
    }
    try {
      ParallelDecoder decoder(*chunks, po);
      read_failed = read_journals(o, err, [&](vcl::TextReader& reader, const JournalInfo& info, const std::string& path) {
        // A regular file is read by the workers, each its chunks; a pipe
        // in order, here.
        if (const std::unique_ptr<FileSource> file = FileSource::open_regular(path)) decoder.decode(*file, info);
        else decoder.decode(reader, info);
      });
      // The decoder finishes before the sink, so that the sink is not ended while chunks are still
      // to be delivered.
      decoder.finish();
      sink->finish();
    } catch (const std::exception& e) {
      write_error = e.what();
    }
    if (records) summary += records->summary();
  }
  if (!write_error && kinds) {
    try {
      // Skipped after a failed write, so incomplete files do not take their place. An unreadable
      // input does not prevent it: what the other journals gave is kept.
      kinds->commit();
    } catch (const std::exception& e) {
      write_error = e.what();
    }
  }
  // Prints the last flight's --summary report, so it must come before the flush and the checks of
  // the output.
  flights.end();
  // Journals without a descent give status 1, like an input that could not be read. The keys are
  // written to `target` here, again before the flush.
  if (calibration && !calibration->finish(*target, err, prediction_settings) && !read_failed) read_failed = true;
  // Pushes out what is still buffered, so that a full disk, for example, shows in the stream's
  // state tested below.
  target->flush();
  if (!o.quiet && !o.calibrate) print_summary(err, summary);
  if (write_error) {
    err << "vorn-decode: cannot write '" << kinds_name << "': " << *write_error << "\n";
    return 2;
  }
  if (!*target) {
    err << "vorn-decode: cannot write " << (o.output ? "'" + *o.output + "'" : std::string("standard output"))
        << "\n";
    return 2;
  }
  if (o.output && !o.sqlite) {
    // Closing can fail too, even after a good flush, so the file's state is checked once more
    // before success is reported.
    file_out.close();
    if (!file_out) {
      err << "vorn-decode: cannot write '" << *o.output << "'\n";
      return 2;
    }
  }
  return read_failed ? 1 : 0;
}

}  // namespace vorn::decode
