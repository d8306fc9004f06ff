// The stream vorn-decode reads, with one job (the station core, line after
// line) and with several (the chunks, their counters carried from one to the
// next): the records of a line that holds several frames in the fixed order
// telemetry, GGA, APRS, the frame counters and the fix group, and the resets
// at each journal's start. The two paths share the core's delivery, so a
// change there must show in both; this pins what it must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station/consumer.h"
#include "tools/vorn-decode/decoder.h"
#include "tools/vorn-decode/parallel_decode.h"
#include "tools/vorn-decode/positional_read.h"

namespace {

namespace station = vorn::station;
using vorn::decode::JournalInfo;

// Every event of the stream as a line of text.
class StreamLog : public station::Consumer {
 public:
  std::vector<std::string> events;
  void on_session(station::SessionStart) override { events.push_back("session"); }
  void on_line(const station::LineRecord& r) override {
    events.push_back("line " + std::to_string(r.number) + " " + std::to_string(r.session_line));
  }
  void on_telemetry(const station::TelemetryRecord& r) override {
    events.push_back("TLM " + std::to_string(r.nb_trames_TLM));
  }
  void on_gga(const station::GgaRecord& r) override {
    events.push_back("GGA valides=" + std::to_string(r.fix.nb_trames_GPGGA_valides) +
                     " recues=" + std::to_string(r.fix.nb_trames_GPGGA_recues) +
                     (r.start_point ? " start" : "") + (r.fix.distance_totale_parcourue > 0 ? " moved" : ""));
  }
  void on_aprs(const station::AprsRecord& r) override { events.push_back("APRS " + std::to_string(r.nb_trames_APRS)); }
  void on_rejected(const station::LineRecord&, station::FrameKind k) override {
    events.push_back(k == station::FrameKind::Telemetry ? "rejected TLM" : "rejected APRS");
  }
};

const std::string kTlm = "{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK";
const std::string kBadTlm = "{{A1 8x0  CEE  D53  8D3  390  261  65C  BD9 OK";
const std::string kAprs = "VORN-11>APRS:!4512.34N/00123.45EO045/012/A=001234";
std::string gga(const std::string& time, const std::string& lat) {
  return "$GPGGA," + time + "," + lat + ",N,00400.0000,E,1,08,0.9,100.0,M,47.3,M,,*00";
}

// Two journals of one flight; each line but the header holds several frames,
// in every order of their texts.
const std::vector<std::string> kJournalA = {
    "Fichier de telemesure  station sol VORN",
    "12:00:00 " + kAprs + " " + gga("100000.00", "4500.0000") + " " + kTlm,
    "12:00:01 " + gga("100001.00", "4500.0300") + " " + kTlm,
    "12:00:02 " + kBadTlm + " !x " + gga("100002.00", "4500.0600"),
    "12:00:03 " + kTlm + " " + kAprs,
};
const std::vector<std::string> kJournalB = {
    "13:00:00 " + gga("110000.00", "4600.0000") + " " + kAprs + " " + kTlm,
    "13:00:01 " + kTlm,
};

const std::vector<std::string> kExpected = {
    "session",
    "line 1 1",
    "line 2 2", "TLM 1", "GGA valides=1 recues=1 start", "APRS 1",
    "line 3 3", "TLM 2", "GGA valides=2 recues=2 moved",
    "line 4 4", "rejected TLM", "GGA valides=3 recues=3 moved", "rejected APRS",
    "line 5 5", "TLM 3", "APRS 2",
    // The second journal starts like a replay: frame counters, valid fixes,
    // distance and session lines from 0; the lines taken and the sentences
    // received go on.
    "session",
    "line 6 1", "TLM 1", "GGA valides=1 recues=4 start", "APRS 1",
    "line 7 2", "TLM 2",
};

std::string bytes_of(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

class NoRows : public vorn::decode::FrameSink {};

std::vector<std::string> one_job() {
  NoRows rows;
  vorn::decode::Decoder decoder(rows);
  StreamLog log;
  decoder.subscribe(log);
  int index = 0;
  for (const auto* journal : {&kJournalA, &kJournalB}) {
    decoder.begin_journal({index++, "j", 0});
    for (const std::string& l : *journal) decoder.decode_line(l);
  }
  decoder.end_journal();
  return log.events;
}

class Memory : public vorn::decode::PositionalSource {
 public:
  explicit Memory(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::size_t read_at(char* to, std::size_t n, std::uint64_t offset) override {
    if (offset >= bytes_.size()) return 0;
    return bytes_.copy(to, n, offset);
  }

 private:
  std::string bytes_;
};

// The chunks' records handed on in order, as vorn-decode's record outputs do.
class InOrder : public vorn::decode::ChunkOutput {
 public:
  StreamLog log;
  void write(vorn::decode::DecodedChunk& c) override {
    station::Consumer* const to[] = {&log};
    if (c.first) vorn::decode::begin_session(to);
    vorn::decode::deliver(c, to);
  }
};

std::vector<std::string> several_jobs(int jobs, std::size_t chunk_bytes) {
  InOrder output;
  {
    vorn::decode::ParallelDecoder decoder(output, {.jobs = jobs, .chunk_bytes = chunk_bytes});
    Memory a(bytes_of(kJournalA)), b(bytes_of(kJournalB));
    decoder.decode(a, {0, "a", 0});
    decoder.decode(b, {1, "b", 0});
    decoder.finish();
  }
  return output.log.events;
}

TEST(StreamOrder, OneJobAndSeveralHandOnTheRecordsCountersAndResetsOfTheCore) {
  EXPECT_EQ(one_job(), kExpected) << "one job";
  // Chunks of one byte hold a line each; of 61 bytes, a line cut anywhere;
  // of 4096, a whole journal.
  for (const int jobs : {2, 8})
    for (const std::size_t chunk : {1, 61, 4096})
      EXPECT_EQ(several_jobs(jobs, chunk), kExpected) << jobs << " jobs, chunks of " << chunk << " bytes";
}

}  // namespace
