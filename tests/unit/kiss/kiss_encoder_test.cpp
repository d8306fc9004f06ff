// The uplink's UI frames: the exact bytes of one, a table of frames that the
// deframer must read back as the line they were made from, and the calls,
// paths, ports and texts refused (nothing at all is produced for them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiss/kiss.h"
#include "tests/support/case_print.h"
#include "tests/unit/kiss/kiss_bytes.h"

namespace vorn::kiss {
namespace {

using testing::hex;

// Checks encode_ui_frame from three sides. One frame is compared byte for byte, a table of frames
// goes through the encoder and then a KissDeframer, and a table of bad arguments must leave the
// output empty. In both tables a struct holds one row and its name becomes the test's name. The
// round trip cannot notice a mistake that encoder and deframer share, so the byte test pins the
// layout on its own.
TEST(EncodeUiFrame, BytesOfACommandFrame) {
  std::string out, error;
  ASSERT_TRUE(encode_ui_frame("F4ABC", "APRS", {"WIDE1-1"}, "hi", 0, out, error)) << error;
  // AX.25 address characters are shifted left one bit: 'A' 0x41 gives 82, and the padding blank
  // 0x20 gives 40. The seventh byte is 60 plus the shifted SSID, with 80 for the C bit and 01 on
  // the last address, so WIDE1-1 ends in 60 + 02 + 01 = 63. 03 f0 marks a UI frame without a layer
  // 3 protocol.
  EXPECT_EQ(out, hex("c000"
                     "82a0a4a64040e0"    // APRS, C bit set
                     "8c6882848640" "60" // F4ABC, C bit clear
                     "ae92888a6240" "63" // WIDE1-1, last address
                     "03f0" "6869" "c0"));
  EXPECT_TRUE(error.empty());
}

struct RoundTrip {
  const char* name;
  std::string source, destination;
  std::vector<std::string> path;
  std::string info;
  int port;
  // Differs from the arguments where the text form does: destination APRS-0 comes back as APRS,
  // and byte 0x08 in the info as <0x08>.
  std::string line;  // what the deframer gives back
};
void PrintTo(const RoundTrip& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("source", c.source)("destination", c.destination)("path", c.path)(
      "info", c.info)("port", c.port);
}

class EncodeRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Exactly one KISS frame: a FEND at each end and none between, never the
// "leave KISS" command; read back on its port it is the line it was made of.
TEST_P(EncodeRoundTrip, DeframesToItsLine) {
  const RoundTrip& c = GetParam();
  std::string out, error;
  ASSERT_TRUE(encode_ui_frame(c.source, c.destination, c.path, c.info, c.port, out, error)) << error;
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out.front(), char(FEND));
  EXPECT_EQ(out.back(), char(FEND));
  // The first FEND after the opening one must be the last byte, so a FEND in the info or the type
  // byte has to be escaped. Port 12 covers the latter: 12 << 4 is 0xC0, FEND itself.
  EXPECT_EQ(out.find(char(FEND), 1), out.size() - 1);
  // The cast matters where char is signed: 0xFF would otherwise turn into -1, differ from 255 and
  // let the check pass.
  EXPECT_NE(static_cast<unsigned char>(out[1]), 0xFF);

  KissDeframer d({c.port});
  std::vector<std::string> lines;
  d.feed(out.data(), out.size(), [&](std::string_view l) { lines.emplace_back(l); });
  EXPECT_EQ(lines, std::vector<std::string>{c.line});
  EXPECT_EQ(d.counters().frames, 1u);
  EXPECT_EQ(d.counters().bad_frames(), 0u);
}

// Filled with FESC, which is sent as two bytes, so the limit is seen to count the info before
// escaping.
const std::string k256(kMaxEncodedInfo, '\xDB');

INSTANTIATE_TEST_SUITE_P(
    Frames, EncodeRoundTrip,
    ::testing::Values(
        RoundTrip{"NoPath", "F4ABC-9", "APZ123", {}, "S1123!", 0, "F4ABC-9>APZ123:S1123!"},
        RoundTrip{"EightDigipeaters", "F4XYZ", "APRS", {"D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8-15"}, "x", 0,
                  "F4XYZ>APRS,D1,D2,D3,D4,D5,D6,D7,D8-15:x"},
        RoundTrip{"Ssids0And15", "N0CALL-15", "APRS-0", {"WIDE2-1"}, "!", 0, "N0CALL-15>APRS,WIDE2-1:!"},
        RoundTrip{"FendAndFescInInfo", "F4ABC", "APRS", {}, "\xC0\xDB\xDB\xDC\xC0\xDD", 0,
                  "F4ABC>APRS:\xC0\xDB\xDB\xDC\xC0\xDD"},
        RoundTrip{"EmptyInfo", "A", "B", {}, "", 0, "A>B:"},
        RoundTrip{"LargestInfo", "F4ABC", "APRS", {}, k256, 0, "F4ABC>APRS:" + k256},
        RoundTrip{"ControlByteInInfo", "F4ABC", "APRS", {}, "a\x08" "b", 0, "F4ABC>APRS:a<0x08>b"},
        RoundTrip{"Port12TypeByteIsAFend", "F4ABC", "APRS", {}, "p12", 12, "F4ABC>APRS:p12"},
        RoundTrip{"Port15", "F4ABC", "APRS", {"WIDE1-1"}, "p15", 15, "F4ABC>APRS,WIDE1-1:p15"}),
    [](const auto& i) { return std::string(i.param.name); });

// The defaults form a valid call, so a row sets just what it breaks and the refusal has no other
// cause.
struct Refused {
  const char* name;
  std::string source = "F4ABC", destination = "APRS";
  std::vector<std::string> path = {};
  std::string info = "x";
  int port = 0;
  std::string mentioned;  // a part of the error text
};
void PrintTo(const Refused& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("source", c.source)("destination", c.destination)("path", c.path)(
      "port", c.port);
}

class EncodeRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(EncodeRefused, NothingProduced) {
  const Refused& c = GetParam();
  // Starts non-empty so that an encoder that refuses without clearing out is caught.
  std::string out = "stale", error;
  EXPECT_FALSE(encode_ui_frame(c.source, c.destination, c.path, c.info, c.port, out, error));
  EXPECT_TRUE(out.empty());
  // An empty mentioned would be found in any text, so a new row must set it.
  EXPECT_NE(error.find(c.mentioned), std::string::npos) << error;
}

std::vector<Refused> refused() {
  std::vector<Refused> r = {
      {.name = "LowerCase", .source = "f4abc", .mentioned = "\"f4abc\""},
      {.name = "SevenCharacters", .source = "F4ABCDE", .mentioned = "\"F4ABCDE\""},
      {.name = "EmptySource", .source = "", .mentioned = "source"},
      {.name = "BlankInCall", .source = "F4 BC", .mentioned = "\"F4 BC\""},
      {.name = "Ssid16", .source = "F4ABC-16", .mentioned = "\"F4ABC-16\""},
      {.name = "DashWithoutSsid", .source = "F4ABC-", .mentioned = "\"F4ABC-\""},
      {.name = "SsidLeadingZero", .source = "F4ABC-05", .mentioned = "\"F4ABC-05\""},
      {.name = "SsidNotANumber", .source = "F4ABC-1X", .mentioned = "\"F4ABC-1X\""},
      {.name = "TwoDashes", .source = "F4-AB-1", .mentioned = "\"F4-AB-1\""},
      {.name = "StarInCall", .destination = "WIDE1*", .mentioned = "destination"},
      {.name = "EmptyDestination", .destination = "", .mentioned = "destination"},
      {.name = "BadPathEntry", .path = {"WIDE1-1", "wide2-1"}, .mentioned = "\"wide2-1\""},
      {.name = "NinePathEntries", .path = std::vector<std::string>(9, "WIDE1-1"), .mentioned = "9"},
      {.name = "PortMinus1", .port = -1, .mentioned = "-1"},
      {.name = "Port16", .port = 16, .mentioned = "16"},
  };
  // One byte over kMaxEncodedInfo; the error has to name the size given, 257.
  Refused long_info{.name = "InfoOverTheLargest", .mentioned = "257"};
  long_info.info = std::string(kMaxEncodedInfo + 1, 'x');
  r.push_back(long_info);
  return r;
}

INSTANTIATE_TEST_SUITE_P(Calls, EncodeRefused, ::testing::ValuesIn(refused()),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vorn::kiss
