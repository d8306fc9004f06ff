// The deframer and the AX.25 decoder on the frames a software TNC sends
// (the hex rows were produced by a modem and its KISS end, the lines are the
// ones its own monitor prints), on the frames that must be dropped, each
// counted by its cause, and on noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kiss/kiss.h"
#include "tests/support/case_print.h"
#include "tests/support/random_bytes.h"
#include "tests/unit/kiss/kiss_bytes.h"

namespace vorn::kiss {
namespace {

using testing::counts;
using testing::hex;
using testing::run;
using testing::wrap;

const std::string kInfo = "!4512.34N/00123.45EO045/012/A=001234";
// F4ABC-11>APRS:line1<CR>line2
const std::string kGood = hex("82a0a4a64040e08c6882848640f703f06c696e65310d6c696e6532");
const std::string kGoodLine = "F4ABC-11>APRS:line1<0x0d>line2";

// One address subfield: the call shifted left, blank-padded; SSID byte with
// the reserved bits set, `high` the C or H bit, `last` the extension bit.
std::string subfield(std::string_view call, int ssid, bool high = false, bool last = false) {
  std::string s;
  for (std::size_t i = 0; i < 6; ++i) s += char((i < call.size() ? call[i] : ' ') << 1);
  s += char(0x60 | ssid << 1 | (high ? 0x80 : 0) | (last ? 1 : 0));
  return s;
}
// APRS from F4ABC, no path: the address field of most rows.
const std::string kAddress = subfield("APRS", 0, true) + subfield("F4ABC", 0, false, true);
const std::string kUi = "\x03\xF0";

struct Case {
  std::string name;
  std::string stream;
  std::vector<std::string> lines;
  KissCounters counters;
  std::vector<int> ports = {0};
};
void PrintTo(const Case& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("stream", c.stream)("lines", c.lines);
}

std::vector<Case> accepted() {
  return {
      {"SourceSsid15NotStarred", wrap(hex("82a0a4a64040e08c6882848640fe8c62b4b4b440e6ae92888a64406303f0") + kInfo),
       {"F4ABC-15>APRS,F1ZZZ-3*,WIDE2-1:" + kInfo}, {.frames = 1}},
      {"BothRepeatedOneStar", wrap(hex("82a0a4a64040e28c6882848640e0ae92888a6240e0ae92888a6440e103f0") + kInfo),
       {"F4ABC>APRS-1,WIDE1,WIDE2*:" + kInfo}, {.frames = 1}},
      {"EightDigipeatersStarOnSeventh",
       wrap(hex("82a0b4626466e08c6882848688f2886240404040e0886440404040e0886640404040e0886840404040e0886a40"
                "404040e0886c40404040e0886e40404040e08870404040406103f0") +
            kInfo),
       {"F4ABCD-9>APZ123,D1,D2,D3,D4,D5,D6,D7*,D8:" + kInfo}, {.frames = 1}},
      {"CarriageReturnInsideInfo", wrap(kGood), {kGoodLine}, {.frames = 1}},
      {"EscapedFendAndFescInInfo", hex("c00082a0a4a64040e08c6882848640e103f074657374dbdcdbdd656e64c0"),
       {"F4ABC>APRS:test\xC0\xDB" "end"}, {.frames = 1}},
      {"BannerBeforeFirstFend", "\r\ncmd:" + wrap(kGood), {kGoodLine}, {.frames = 1, .noise_bytes = 6}},
      {"FendFendIsAnEmptyFrame", "\xC0\xC0" + wrap(kGood), {kGoodLine}, {.frames = 1, .empty_frames = 2}},
      {"FramesShareOneFend",
       "\xC0" + std::string(1, '\0') + kGood + "\xC0" + std::string(1, '\0') + kAddress + kUi + "2\xC0",
       {kGoodLine, "F4ABC>APRS:2"}, {.frames = 2}},
      {"EmptyInfo", wrap(kAddress + kUi), {"F4ABC>APRS:"}, {.frames = 1}},
      {"ControlWithPollBit", wrap(kAddress + "\x13\xF0" + "p"), {"F4ABC>APRS:p"}, {.frames = 1}},
      {"TrailingCrLfDropped", wrap(kAddress + kUi + "abc\r\n\r") + wrap(kAddress + kUi + "a\r\nb\n"),
       {"F4ABC>APRS:abc", "F4ABC>APRS:a<0x0d><0x0a>b"}, {.frames = 2, .empty_frames = 1}},
      {"EveryByteBelow32Written", wrap(kAddress + kUi + std::string("\x00\x08\x1f\x7f\xff \x1b", 7) + "x"),
       {"F4ABC>APRS:<0x00><0x08><0x1f>\x7f\xff <0x1b>x"}, {.frames = 1}},
      {"LargestFrame", wrap(kAddress + kUi + std::string(kMaxAx25Frame - 16, 'x')),
       {"F4ABC>APRS:" + std::string(kMaxAx25Frame - 16, 'x')}, {.frames = 1}},
      {"TwoPortsPrefixed", wrap(kGood, 0x10) + wrap(kGood, 0x00) + wrap(kGood, 0x20),
       {"[1] " + kGoodLine, "[0] " + kGoodLine}, {.frames = 2, .empty_frames = 2, .other_port = 1}, {0, 1}},
      {"OnePortTwiceNotPrefixed", wrap(kGood), {kGoodLine}, {.frames = 1}, {0, 0}},
      {"Port12TypeByteEscaped", wrap(kGood, 0xC0), {kGoodLine}, {.frames = 1}, {12}},
      {"LenientCallsign", wrap(subfield("APRS", 0, true) + subfield("F4\rbc", 0, false, true) + kUi + "x"),
       {"F4<0x0d>bc>APRS:x"}, {.frames = 1}},
  };
}

// Each dropped frame sits between two good ones, which must come through.
std::vector<Case> rejected() {
  struct Row {
    const char* name;
    std::string middle;
    std::uint64_t KissCounters::*cause;
  };
  std::string eleven = subfield("APRS", 0, true) + subfield("F4ABC", 0);
  for (int i = 1; i <= 9; ++i) eleven += subfield("D" + std::to_string(i), 0, false, i == 9);
  std::vector<Row> rows = {
      {"ExtensionBitNeverSet", wrap(std::string(20, '\x82')), &KissCounters::address_errors},
      {"AddressOf15Bytes", wrap(hex("82a0a4a64040e08c6882848640f6") + kUi + "x"), &KissCounters::address_errors},
      {"ElevenAddresses", wrap(eleven + kUi + "x"), &KissCounters::address_errors},
      {"OneAddress", wrap(subfield("APRS", 0, true, true) + kUi + "x"), &KissCounters::address_errors},
      {"TypeByteOnly", wrap(""), &KissCounters::address_errors},
      {"IFrameControl", wrap(kAddress + std::string("\x00\xF0x", 3)), &KissCounters::not_ui},
      {"Pid0xCF", wrap(kAddress + "\x03\xCFx"), &KissCounters::not_ui},
      {"FrameOf15Bytes", wrap(kAddress + "\x03"), &KissCounters::not_ui},
      {"EscapeThenLetter", "\xC0" + std::string(1, '\0') + kAddress + "\x03\xF0\xDB\x41x\xC0",
       &KissCounters::escape_errors},
      {"SecondEscape", "\xC0" + std::string(1, '\0') + kAddress + "\x03\xF0\xDB\xDB\xDCx\xC0",
       &KissCounters::escape_errors},
      {"EscapeCutByFend", "\xC0" + std::string(1, '\0') + kAddress + "\x03\xF0x\xDB\xC0",
       &KissCounters::escape_errors},
      {"Frame3000Bytes", "\xC0" + std::string(1, '\0') + kAddress + kUi + std::string(3000, 'x') + "\xC0",
       &KissCounters::oversize},
      {"LargestFramePlusOne", wrap(kAddress + kUi + std::string(kMaxAx25Frame - 15, 'x')), &KissCounters::oversize},
      {"OversizeThenBadEscapeCountedOnce",
       "\xC0" + std::string(1, '\0') + std::string(2500, 'x') + "\xDB\x41\xC0", &KissCounters::oversize},
      {"Port1WhenOnly0Accepted", wrap(kGood, 0x10), &KissCounters::other_port},
      {"CommandOnAnotherPort", wrap(kGood, 0x16), &KissCounters::not_data},
  };
  for (int command : {1, 2, 3, 4, 5, 6, 15}) {
    rows.push_back({"", wrap("\x41\x42", static_cast<unsigned char>(command)), &KissCounters::not_data});
  }
  std::vector<Case> cases;
  for (const Row& r : rows) {
    Case c{r.name, wrap(kGood) + r.middle + wrap(kGood), {kGoodLine, kGoodLine}, {.frames = 2, .empty_frames = 2}};
    if (c.name.empty()) c.name = "Command" + std::to_string(static_cast<unsigned char>(r.middle[1]));
    ++(c.counters.*r.cause);
    cases.push_back(c);
  }
  return cases;
}

class Vectors : public ::testing::TestWithParam<Case> {};

TEST_P(Vectors, LinesAndCounters) {
  const Case& c = GetParam();
  const auto r = run(c.stream, {}, c.ports);
  EXPECT_EQ(r.lines, c.lines);
  EXPECT_EQ(r.counters, counts(c.counters));
}

auto case_name = [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; };
INSTANTIATE_TEST_SUITE_P(Accepted, Vectors, ::testing::ValuesIn(accepted()), case_name);
INSTANTIATE_TEST_SUITE_P(Rejected, Vectors, ::testing::ValuesIn(rejected()), case_name);

// Every cutting of one stream of all the rows above gives the lines and
// counters of the whole stream fed at once: one, two and three bytes at a
// time, two pieces cut anywhere, and random cuttings.
TEST(Deframer, AnySplitGivesTheSameLinesAndCounters) {
  std::string stream = "\r\ncmd:";
  std::vector<std::string> expected;
  for (const auto& table : {accepted(), rejected()}) {
    for (const Case& c : table) {
      if (c.ports != std::vector<int>{0}) continue;
      stream += c.stream;
      expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    }
  }
  const auto whole = run(stream);
  ASSERT_EQ(whole.lines, expected);

  for (std::size_t step : {1, 2, 3}) {
    for (std::size_t first = 1; first <= step; ++first) {
      std::vector<std::size_t> cuts;
      for (std::size_t at = first; at < stream.size(); at += step) cuts.push_back(at);
      ASSERT_EQ(run(stream, cuts), whole) << "step " << step << " from " << first;
    }
  }
  for (std::size_t at = 0; at <= stream.size(); ++at) {
    ASSERT_EQ(run(stream, {at}), whole) << "cut at " << at;
  }
  std::mt19937 gen(15);
  for (int round = 0; round < 200; ++round) {
    std::uniform_int_distribution<std::size_t> pos(0, stream.size());
    std::vector<std::size_t> cuts(1 + round % 64);
    for (auto& c : cuts) c = pos(gen);
    std::sort(cuts.begin(), cuts.end());
    ASSERT_EQ(run(stream, cuts), whole) << "round " << round;
  }
}

TEST(MonitorLine, FaultsLeaveTheLineAsItWas) {
  std::string line = "[0] ";
  EXPECT_EQ(append_monitor_line(kAddress + std::string("\x00\xF0", 2), line), FrameFault::not_ui);
  EXPECT_EQ(append_monitor_line(std::string(14, '\x82'), line), FrameFault::address);
  EXPECT_EQ(line, "[0] ");
  FrameFault why = FrameFault::address;
  EXPECT_EQ(monitor_line(kGood, why), kGoodLine);
  EXPECT_EQ(why, FrameFault::none);
  EXPECT_EQ(monitor_line(kGood.substr(0, 15), why), "");
  EXPECT_EQ(why, FrameFault::not_ui);
}

// A stream cut in the middle of a frame: reset() drops the part collected,
// and what follows until the next FEND is noise.
TEST(Deframer, ResetDropsTheFrameBeingCollected) {
  KissDeframer d;
  std::vector<std::string> lines;
  auto keep = [&](std::string_view l) { lines.emplace_back(l); };
  const std::string frame = wrap(kGood);
  d.feed(frame.data(), 10, keep);
  d.reset();
  EXPECT_EQ(d.buffered(), 0u);
  d.feed(frame.data() + 10, frame.size() - 10, keep);  // the rest, then its closing FEND
  d.feed(frame.data(), frame.size(), keep);
  EXPECT_EQ(lines, std::vector<std::string>{kGoodLine});
  EXPECT_EQ(counts(d.counters()), counts({.frames = 1, .noise_bytes = frame.size() - 11, .empty_frames = 1}));
}

// However long a frame without FEND goes on, the buffer stays at the
// largest frame and the next frame after a FEND is whole.
TEST(Deframer, EndlessFrameKeepsTheBufferBounded) {
  KissDeframer d;
  std::vector<std::string> lines;
  auto keep = [&](std::string_view l) { lines.emplace_back(l); };
  d.feed("\xC0", 1, keep);
  const std::string block(64 * 1024, 'x');
  for (int i = 0; i < 64; ++i) {
    d.feed(block.data(), block.size(), keep);
    ASSERT_LE(d.buffered(), kMaxAx25Frame + 1);
  }
  const std::string frame = wrap(kGood);
  d.feed(frame.data(), frame.size(), keep);
  EXPECT_EQ(lines, std::vector<std::string>{kGoodLine});
  EXPECT_EQ(counts(d.counters()), counts({.frames = 1, .empty_frames = 0, .oversize = 1}));
}

TEST(Deframer, FendOnlyStreamIsEmptyFrames) {
  const auto r = run(std::string(10000, '\xC0'), {1, 777, 4096});
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(r.counters, counts({.empty_frames = 9999}));
}

// Random bytes: every FEND after the first closes exactly one frame, which
// is counted once, by one cause; lines are single lines of bounded length
// and the buffer never grows past the largest frame.
TEST(Deframer, RandomBytesAreCountedFrameByFrame) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::string stream = vorn::testing::random_bytes(200000, seed);
    // Denser frames than 1 FEND in 256, and good ones among them.
    for (std::size_t i = seed; i < stream.size(); i += 97 + seed) stream[i] = char(FEND);
    for (std::size_t i = 5000; i + 64 < stream.size(); i += 20000) stream.replace(i, 0, wrap(kGood));
    stream += char(FEND);  // closes the last frame
    KissDeframer d({0, 1, 2, 3});
    std::size_t lines = 0;
    for (std::size_t at = 0; at < stream.size(); at += 4093) {
      d.feed(stream.data() + at, std::min<std::size_t>(4093, stream.size() - at), [&](std::string_view l) {
        ++lines;
        EXPECT_EQ(l.find_first_of(std::string_view("\r\n\0\b", 4)), std::string_view::npos);
        EXPECT_LE(l.size(), 6 * kMaxAx25Frame + 8);
      });
      ASSERT_LE(d.buffered(), kMaxAx25Frame + 1);
    }
    const KissCounters& c = d.counters();
    const std::size_t fends = std::size_t(std::count(stream.begin(), stream.end(), char(FEND)));
    EXPECT_EQ(c.noise_bytes, stream.find(char(FEND)));
    EXPECT_EQ(c.frames + c.empty_frames + c.bad_frames(), fends - 1) << counts(c);
    EXPECT_EQ(c.frames, lines);
    EXPECT_GE(c.frames, 4u) << counts(c);
    EXPECT_GT(c.address_errors, 0u) << counts(c);
    EXPECT_GT(c.escape_errors, 0u) << counts(c);
    EXPECT_GT(c.not_data, 0u) << counts(c);
  }
}

}  // namespace
}  // namespace vorn::kiss
