// Time of one line through vorn-decode's decoder and CSV writer, by kind of
// line, without reading or writing files.
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "rows/output.h"
#include "tools/vorn-decode/decoder.h"

namespace {

// A stream that counts and drops what it is given.
class NullBuf : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  int overflow(int c) override { return c; }
};

const std::vector<std::string> kLines = {
    "11:15:30 {{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK",
    "11:15:30 $GPGGA,101530.00,4851.2345,N,00221.5678,E,1,08,1.1,140.7,M,47.3,M,,*65",
    "11:15:35 F6XYZ-11>APRS:!4851.35N/00221.78EO050/012/A=000545",
    "11:15:36 a line of text with no frame in it at all, as the modem may send",
};

void BM_Line(benchmark::State& st) {
  NullBuf buf;
  std::ostream out(&buf);
  auto sink = vorn::decode::make_sink(vorn::decode::Format::Csv, out);
  vorn::decode::Decoder decoder(*sink);
  decoder.begin_journal({0, "bench", 0});
  const std::string& line = kLines[static_cast<std::size_t>(st.range(0))];
  for (auto _ : st) decoder.decode_line(line);
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Line)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->ArgName("tlm0_gga1_aprs2_text3");

void BM_AppendNumber(benchmark::State& st) {
  std::string out;
  double v = 1186.952605;
  for (auto _ : st) {
    out.clear();
    vorn::decode::append_number(out, v, 6);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_AppendNumber);

}  // namespace
