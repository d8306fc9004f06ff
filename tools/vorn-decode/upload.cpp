/*
 * Replays decoded journals into an upload queue and waits until the queue drains. The settings are
 * read and checked first, and a failure there returns 2 before the queue is opened. The decoder
 * then hands its output to the feed, which asks the shared JournalTime for each line's time and
 * pushes JSON into the uploader. A polling loop follows the uploader's counts until nothing waits
 * or progress stalls, and the final status taken after the stop decides the exit code.
 */
#include "tools/vorn-decode/upload.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "decoders/measure_names.h"
#include "network/sondehub_feed.h"
#include "network/sondehub_uploader.h"
#include "settings/ini_text.h"
#include "station/journal_clock.h"
#include "station/payload_identity.h"
#include "text/text_file.h"
#include "tools/vorn-decode/decoder.h"

namespace vorn::decode {
namespace {

// With nothing going through for this long the run stops; what waits stays
// in the queue's file for the next run.
constexpr double kGiveUpS = 120;

std::vector<std::string> measure_names_of_working_directory() {
  MeasureNames names{};
  try {
    if (auto in = vcl::TextReader::try_open(std::string(kMeasureNamesFile), vcl::TextRules{})) read_measure_names(*in, names);
  } catch (const std::exception&) {
    // The names read so far are kept; the others are "measureN".
  }
  // The result holds eight names even when reading stopped early.
  return std::vector<std::string>(names.begin(), names.begin() + 8);
}

// The journal's day and a line's journal time, carried past midnight.
class JournalTime {
 public:
  void start(std::int64_t utc_day) {
    day_s_ = static_cast<double>(utc_day) * 86400.0;
    // Forgets the previous journal's last time, so the first line of this one cannot be mistaken
    // for a midnight crossing.
    last_ = -1;
  }
  std::optional<double> of(const station::LineRecord& r) {
    const std::optional<double> s = station::journal_clock_seconds(r.journal_time);
    // A line without a usable time leaves last_ and the day as they were, so the next timed line
    // is compared with the last good one.
    if (!s) return std::nullopt;
    // Only a step back of more than 12 hours counts as midnight: 86390 then 5 gives 43205 < 86390
    // and adds a day, while 36000 then 35990 stays in the same day.
    if (last_ >= 0 && *s + 43200 < last_) day_s_ += 86400;
    last_ = *s;
    return day_s_ + *s;
  }

 private:
  double day_s_ = 0;
  double last_ = -1;
};

}  // namespace

int run_upload(const Options& o, std::ostream& err, const JournalReading& read_journals) {
  std::string text;
  {
    std::ifstream in(*o.settings, std::ios::binary);
    if (in.is_open()) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
      err << "vorn-decode: cannot read '" << *o.settings << "': " << std::strerror(errno) << "\n";
      return 2;
    }
  }
  const settings::IniText ini(text);
  const station::PayloadSettings payload = station::payload_settings_from_ini(text);
  // Asking for the upload is upload=on, whatever the file says.
  const network::SondehubSettings s = network::sondehub_settings(
      [&](std::string_view key) -> std::optional<std::string> {
        if (key == "upload") return std::string("on");
        return ini.value("sondehub", key);
      },
      payload.callsigns);
  if (!s.errors.empty()) {
    for (const std::string& e : s.errors) err << "vorn-decode: " << *o.settings << ": " << e << "\n";
    return 2;
  }

  network::UploaderConfig config;
  config.url = s.url;
  // The callsign keeps each payload's waiting positions apart; a changed name pattern would leave
  // behind those queued by earlier runs.
  config.queue_path = "sondehub-envoi_" + s.payload_callsign + ".queue";
  network::SondehubUploader uploader(config);
  const std::size_t before = uploader.open();
  if (before > 0) err << "vorn-decode: " << before << " positions left by an earlier run go first\n";
  uploader.start();

  JournalTime clock;
  long full = 0;
  // The callbacks hold clock, uploader and full by reference, so these must outlive the feed.
  network::SondehubFeed feed(
      s, measure_names_of_working_directory(), payload,
      [&clock](const station::LineRecord& r) { return clock.of(r); },
      [&](std::string json) {
        if (!uploader.push(std::move(json))) ++full;
      });
  // The decoder needs a sink, but here only the subscribed feed matters.
  FrameSink silent;
  Decoder decoder(silent);
  decoder.subscribe(feed);
  const bool read_failed = read_journals([&](vcl::TextReader& reader, const JournalInfo& info, const std::string&) {
    // The day must be set before decoding, because the feed asks for times while lines are
    // decoded.
    clock.start(info.utc_day);
    decoder.decode(reader, info);
  });
  err << "vorn-decode: " << feed.made() << " positions of " << s.payload_callsign << " to send";
  if (feed.skipped() > 0) err << " (" << feed.skipped() << " accepted positions not sendable: 0,0, no satellite or no time)";
  err << "\n";

  // The progress line, until the queue is empty or nothing goes through for long.
  using namespace std::chrono;
  auto last_progress = steady_clock::now();
  long last_done = -1;
  std::string shown;
  for (;;) {
    const network::UploaderStatus st = uploader.status();
    // A refusal counts as progress too, since it also shows that the network answers.
    const long done = st.sent + st.refused;
    if (done != last_done) {
      last_done = done;
      last_progress = steady_clock::now();
    }
    const std::string line = network::uploader_status_text(st);
    if (line != shown && !o.quiet) err << "vorn-decode: " << line << "\n";
    shown = line;
    // Tested before the time limit, so an empty queue ends the loop at once.
    if (st.waiting == 0) break;
    if (duration<double>(steady_clock::now() - last_progress).count() > kGiveUpS) {
      err << "vorn-decode: nothing went through for " << static_cast<int>(kGiveUpS) << " s: " << st.waiting
          << " positions wait in " << config.queue_path << " for the next run\n";
      break;
    }
    std::this_thread::sleep_for(milliseconds(200));
  }
  uploader.stop();
  uploader.maintain();
  // Read again after the stop, as the loop's last copy may be out of date.
  const network::UploaderStatus st = uploader.status();
  if (st.refused > 0) err << "vorn-decode: " << st.refused << " refused by the network, kept in " << uploader.refused_path() << "\n";
  if (full > 0) err << "vorn-decode: " << full << " positions not kept: the queue is full\n";
  // Refused positions do not change the status, but ones lost to a full queue give 1.
  return read_failed || st.waiting > 0 || full > 0 ? 1 : 0;
}

}  // namespace vorn::decode
