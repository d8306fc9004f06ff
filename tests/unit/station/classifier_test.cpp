// The frame classifier on a bare StationState: where each marker is found,
// which occurrence wins, and what is never a marker.
#include <gtest/gtest.h>

#include <string>

#include "station/frame_classifier.h"
#include "station/station_state.h"
#include "tests/support/case_print.h"

namespace vorn {
namespace {

// Start positions the classifier must leave alone when it finds nothing.
constexpr std::int32_t kUntouched = 777;

struct Case {
  const char* name;
  std::string line;
  int tlm;           // expected flag_TLM
  std::int32_t debut_tlm;
  int gga;           // expected flag_GPGGA
  std::int32_t debut_gga;
  int aprs;          // expected flag_APRS
  std::int32_t debut_aprs;
};
void PrintTo(const Case& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("line", c.line)("tlm", c.tlm)("debut_tlm", c.debut_tlm)("gga", c.gga)(
      "debut_gga", c.debut_gga)("aprs", c.aprs)("debut_aprs", c.debut_aprs);
}


std::string operator""_b(const char* s, std::size_t n) { return std::string(s, n); }

const Case kCases[] = {
    {"EmptyLine", "", 0, kUntouched, 0, kUntouched, 0, kUntouched},
    {"PlainText", "Fichier de telemesure  station sol VORN", 0, kUntouched, 0, kUntouched, 0, kUntouched},
    {"PairAtTheEnd", "abc{{", 1, 4, 0, kUntouched, 0, kUntouched},
    {"PairAlone", "{{", 1, 1, 0, kUntouched, 0, kUntouched},
    {"SingleBraceAtTheEnd", "abc{", 0, kUntouched, 0, kUntouched, 0, kUntouched},
    {"SingleBraceAlone", "{", 0, kUntouched, 0, kUntouched, 0, kUntouched},
    {"BracesApart", "{a{b{", 0, kUntouched, 0, kUntouched, 0, kUntouched},
    {"ThreeBracesOverlap", "{{{", 1, 2, 0, kUntouched, 0, kUntouched},
    {"TwoPairsOneCharBetween", "{{x{{", 1, 4, 0, kUntouched, 0, kUntouched},
    {"TelemetryFrame", "{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK", 1, 1, 0, kUntouched, 0, kUntouched},
    {"TwoBangsSecondWins", "a!b!c", 0, kUntouched, 0, kUntouched, 1, 4},
    {"BangFirstAndLast", "!xyz!", 0, kUntouched, 0, kUntouched, 1, 5},
    {"GgaAtTheStart", "$GPGGA,101530.00,4851.2345,N,00221.5678,E,1,08,1.1,140.7,M,47.3,M,,*65", 0, kUntouched, 1, 0,
     0, kUntouched},
    {"GgaAfterTimeStamp", "11:15:30 $GPGGA,101530.00,4851.2345,N,00221.5678,E,1,08,1.1,140.7,M,47.3,M,,*65", 0,
     kUntouched, 1, 9, 0, kUntouched},
    {"GgaMarkerExactlyAtTheEnd", "xx$GPGGA", 0, kUntouched, 1, 2, 0, kUntouched},
    {"GgaDoubleDollar", "$$GPGGA,", 0, kUntouched, 1, 1, 0, kUntouched},
    {"GgaTwiceLastWins", "$GPGGA,1 $GPGGA,2", 0, kUntouched, 1, 9, 0, kUntouched},
    {"GgaLowerCase", "$gpgga,101530.00,4851.2345,N", 0, kUntouched, 0, kUntouched, 0, kUntouched},
    {"GgaMixedCase", "$GPgga,101530.00", 0, kUntouched, 0, kUntouched, 0, kUntouched},
    {"GgaOtherSentence", "$GPRMC,101530.00,A", 0, kUntouched, 0, kUntouched, 0, kUntouched},
    {"LineEndsWithFiveMarkerChars", "abc$GPGG", 0, kUntouched, 0, kUntouched, 0, kUntouched},
    {"OnlyFiveMarkerChars", "$GPGG", 0, kUntouched, 0, kUntouched, 0, kUntouched},
    {"TelemetryAndAprs", "{{A1 800 !x", 1, 1, 0, kUntouched, 1, 10, },
    {"AllThreeKinds", "!{{$GPGGA", 1, 2, 1, 3, 1, 1},
    {"AprsReport", "F6XYZ-11>APRS:!4851.35N/00221.78EO050/012/A=000545", 0, kUntouched, 0, kUntouched, 1, 15},
    // Bytes of any value are ordinary characters: a zero byte does not end
    // the line and bytes above 127 are no markers.
    {"ZeroByteInside", "ab\0{{\0!"_b, 1, 4, 0, kUntouched, 1, 7},
    {"HighBytesAround", "\xFB{\xFB{{\xA1\xFF$GPGGA"_b, 1, 4, 1, 7, 0, kUntouched},
};

class ClassifierTest : public ::testing::TestWithParam<Case> {};

TEST_P(ClassifierTest, FindsMarkersAndStarts) {
  const Case& c = GetParam();
  StationState s;
  s.debut_TLM = s.debut_GPGGA = s.debut_APRS = kUntouched;
  s.trame = c.line;
  classify_frame(s);
  EXPECT_EQ(s.flag_TLM, c.tlm);
  EXPECT_EQ(s.debut_TLM, c.debut_tlm);
  EXPECT_EQ(s.flag_GPGGA, c.gga);
  EXPECT_EQ(s.debut_GPGGA, c.debut_gga);
  EXPECT_EQ(s.flag_APRS, c.aprs);
  EXPECT_EQ(s.debut_APRS, c.debut_aprs);
  EXPECT_EQ(s.trame, c.line) << "the classifier reads the line, never changes it";
}

INSTANTIATE_TEST_SUITE_P(Lines, ClassifierTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The classifier raises flags and never lowers one: clearing them before
// each line is the caller's job.
TEST(ClassifierFlags, NeverClearsAFlag) {
  StationState s;
  s.flag_TLM = s.flag_GPGGA = s.flag_APRS = 1;
  s.debut_TLM = 5;
  s.debut_GPGGA = 6;
  s.debut_APRS = 7;
  for (const char* line : {"", "nothing here", "{", "$GPGG"}) {
    s.trame = line;
    classify_frame(s);
    EXPECT_EQ(s.flag_TLM, 1) << line;
    EXPECT_EQ(s.flag_GPGGA, 1) << line;
    EXPECT_EQ(s.flag_APRS, 1) << line;
    EXPECT_EQ(s.debut_TLM, 5) << line;
    EXPECT_EQ(s.debut_GPGGA, 6) << line;
    EXPECT_EQ(s.debut_APRS, 7) << line;
  }
  s.clear_flags();
  EXPECT_EQ(s.flag_TLM + s.flag_GPGGA + s.flag_APRS, 0);
}

// Positions hold beyond 16 bits: a long line (a flood without carriage
// return) still records where its frames start.
TEST(ClassifierFlags, MarkersFarIntoALongLine) {
  StationState s;
  s.trame.assign(100000, 'x');
  s.trame += "{{";
  s.trame.append(50000, 'y');
  s.trame += "!$GPGGA";
  classify_frame(s);
  EXPECT_EQ(s.flag_TLM, 1);
  EXPECT_EQ(s.debut_TLM, 100001);
  EXPECT_EQ(s.flag_APRS, 1);
  EXPECT_EQ(s.debut_APRS, 150003);
  EXPECT_EQ(s.flag_GPGGA, 1);
  EXPECT_EQ(s.debut_GPGGA, 150003);
}

}  // namespace
}  // namespace vorn
