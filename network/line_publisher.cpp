#include "network/line_publisher.h"

#include <algorithm>

#include "rows/output.h"

namespace vorn::network {
namespace {

constexpr auto kEchoWindow = std::chrono::minutes(1);
constexpr std::size_t kCommandsKept = 32;
// More than the lines a replay holds back (20000).
constexpr std::size_t kSequencesKept = 32768;

}  // namespace

LinePublisher::LinePublisher(NetworkNode& node, std::function<std::string()> journal_name)
    : node_(node), journal_name_(std::move(journal_name)), sink_(decode::make_sink(decode::Format::Jsonl, out_)) {}

LinePublisher::~LinePublisher() = default;

void LinePublisher::command_sent(std::string text) {
  commands_.push_back({std::move(text), std::chrono::steady_clock::now()});
  if (commands_.size() > kCommandsKept) commands_.pop_front();
}

bool LinePublisher::is_echo(std::string_view line) {
  if (commands_.empty()) return false;
  const auto now = std::chrono::steady_clock::now();
  while (!commands_.empty() && now - commands_.front().at > kEchoWindow) commands_.pop_front();
  // The TNC may put its prompt or blanks around the echo.
  for (const Sent& c : commands_)
    if (!c.text.empty() && line.find(c.text) != std::string_view::npos) return true;
  return false;
}

std::uint64_t LinePublisher::sequence_of(long number) const {
  if (!sequences_.empty() && sequences_.back().first == number) return sequences_.back().second;
  const auto it = std::lower_bound(sequences_.begin(), sequences_.end(), number,
                                   [](const auto& e, long n) { return e.first < n; });
  return it != sequences_.end() && it->first == number ? it->second : 0;
}

void LinePublisher::on_line(const station::LineRecord& r) {
  if (r.source != station::LineSource::Link) return;
  if (is_echo(r.line)) {
    ++echoes_;
    return;
  }
  const std::int64_t utc_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
  sequences_.emplace_back(r.number, node_.line_received(r.line, r.journal_time, utc_ms));
  if (sequences_.size() > kSequencesKept) sequences_.pop_front();
  if (journal_name_) {
    std::string name = journal_name_();
    if (name != journal_) {
      journal_ = std::move(name);
      sink_->begin_journal(decode::JournalInfo{0, journal_, 0});
    }
  }
}

// The JSON line the sink wrote, without its line end.
void LinePublisher::take_record(std::uint64_t sequence) {
  sink_->finish();
  std::string text = out_.str();
  out_.str({});
  while (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty()) node_.record(text, sequence);
}

// A line that arrived during a replay is decoded after it: its records come
// then, with the line's own number, and still belong to it.
void LinePublisher::on_telemetry(const station::TelemetryRecord& r) {
  if (r.line.source != station::LineSource::Link || !sequence_of(r.line.number)) return;
  sink_->telemetry(r);
  take_record(sequence_of(r.line.number));
}

void LinePublisher::on_gga(const station::GgaRecord& r) {
  if (r.line.source != station::LineSource::Link || !sequence_of(r.line.number)) return;
  // The sentences with a position, as vorn-decode writes them.
  if (r.end != station::GgaEnd::AltitudeNotANumber && r.end != station::GgaEnd::Complete) return;
  sink_->gga(r);
  take_record(sequence_of(r.line.number));
}

void LinePublisher::on_aprs(const station::AprsRecord& r) {
  if (r.line.source != station::LineSource::Link || !sequence_of(r.line.number)) return;
  if (r.report.outcome == AprsOutcome::NoFix) return;
  sink_->aprs(r);
  take_record(sequence_of(r.line.number));
}

}  // namespace vorn::network
