// The replay of a journal over arbitrary bytes: blanks and control bytes are
// skipped before each line, each line is read whole and goes through the station
// core, with one state for the whole file, and the flags are cleared after
// it. The lines read are those of the reading rules' model, under a
// journal's rules (a byte 26 is a byte of its line).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/targets/station_checks.h"
#include "fuzz/targets/text_model.h"
#include "text/text_file.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vcl::TextReader file = vcl::TextReader::from_bytes(std::string(bytes), vcl::kJournalRules);
  fuzz::TextModel model = fuzz::TextModel::journal(bytes);
  station::StationCore core;
  fuzz::StreamChecks checks(core);
  core.subscribe(checks);
  core.replay_started();
  std::string line;
  std::size_t lines = 0;
  while (!file.seek_eof()) {
    VORN_FUZZ_CHECK(!model.seek_eof());
    file.read_line(line);
    VORN_FUZZ_CHECK(line == model.read_line());
    // A replayed line starts with a byte above 32 and holds no line end.
    VORN_FUZZ_CHECK(!line.empty() && static_cast<unsigned char>(line[0]) > 32);
    VORN_FUZZ_CHECK(line.find('\r') == std::string::npos);
    core.line_replayed(line);
    checks.line_done();
    VORN_FUZZ_CHECK(core.etat.flag_TLM == 0 && core.etat.flag_GPGGA == 0 && core.etat.flag_APRS == 0);
    VORN_FUZZ_CHECK(++lines <= size);
  }
  const StationState& s = core.etat;
  VORN_FUZZ_CHECK(model.seek_eof());
  VORN_FUZZ_CHECK(static_cast<std::size_t>(s.nb_trames_TLM) <= lines);
  VORN_FUZZ_CHECK(static_cast<std::size_t>(s.nb_trames_APRS) <= lines);
  VORN_FUZZ_CHECK(static_cast<std::size_t>(s.nb_trames_GPGGA_recues) <= lines);
  return 0;
}
