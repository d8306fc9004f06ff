#pragma once
// The reader of the station core's stream that hands the network what this
// station heard on its own link: every line as received, then its decoded
// records as vorn-decode's JSON lines write them. Replayed lines stay home,
// and so does an echo of an uplink command the station itself just sent
// (a TNC in command mode echoes what it is sent).
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "network/network_node.h"
#include "station/consumer.h"

namespace vorn::decode {
class FrameSink;
}

namespace vorn::network {

class LinePublisher : public station::Consumer {
 public:
  // `journal_name` tells the journal the records name (their "journal" field).
  LinePublisher(NetworkNode& node, std::function<std::string()> journal_name);
  ~LinePublisher() override;

  // An uplink command the station sent: a line that repeats it within a
  // minute is not published.
  void command_sent(std::string text);

  void on_line(const station::LineRecord& r) override;
  void on_telemetry(const station::TelemetryRecord& r) override;
  void on_gga(const station::GgaRecord& r) override;
  void on_aprs(const station::AprsRecord& r) override;

  long echoes_kept_home() const { return echoes_; }

 private:
  void take_record(std::uint64_t sequence);
  bool is_echo(std::string_view line);

  NetworkNode& node_;
  std::function<std::string()> journal_name_;
  std::string journal_;
  std::ostringstream out_;
  std::unique_ptr<decode::FrameSink> sink_;
  // The sequence number each recent published line got, by its number in
  // the core's stream, for its records (which may come later: a line that
  // arrived during a replay is decoded after it).
  std::deque<std::pair<long, std::uint64_t>> sequences_;
  std::uint64_t sequence_of(long number) const;
  struct Sent {
    std::string text;
    std::chrono::steady_clock::time_point at;
  };
  std::deque<Sent> commands_;
  long echoes_ = 0;
};

}  // namespace vorn::network
