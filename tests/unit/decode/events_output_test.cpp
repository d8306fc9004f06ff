// The events as JSON lines: the fields each event carries, texts escaped;
// and the command line of --events and --alarms.
#include "tools/vorn-decode/events_output.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/vorn-decode/cli.h"

namespace vorn::decode {
namespace {

using station::EventKind;
using station::FlightEvent;

// Feeds hand-built events to the sink and compares whole lines, so field order, number formatting
// and the closing line feed are checked along with the values. Each call gets a new stream and
// sink, so no text carries over from one event to the next. The second test goes through run
// instead and checks that refused options give an exit code and a message on the error stream
// only.
std::string written(const FlightEvent& e) {
  std::ostringstream out;
  EventsOutput sink(out);
  sink.event(e);
  return out.str();
}

TEST(EventsOutputLine, TheFieldsThatAreThere) {
  FlightEvent lost;
  lost.kind = EventKind::Lost;
  lost.journal_time = "10:16:29";
  lost.source = "gga";
  // The same member is written as age_s for a lost source and as value for an alarm.
  lost.value = 30;
  lost.detail = "GGA : donnees perdues";
  EXPECT_EQ(written(lost),
            "{\"journal_time\":\"10:16:29\",\"event\":\"lost\",\"source\":\"gga\",\"age_s\":30,"
            "\"detail\":\"GGA : donnees perdues\"}\n");

  FlightEvent burst;
  burst.kind = EventKind::Burst;
  burst.journal_time = "11:42:07";
  burst.source = "gga";
  burst.utc_seconds = 38527.25;
  // Rounded to two decimals, 30123.46, while the longitude below keeps seven, -2.1234568.
  burst.altitude_m = 30123.456;
  burst.latitude = 48.8539083;
  burst.longitude = -2.123456789;
  EXPECT_EQ(written(burst),
            "{\"journal_time\":\"11:42:07\",\"event\":\"burst\",\"source\":\"gga\",\"utc_seconds\":38527.25,"
            "\"altitude_m\":30123.46,\"latitude\":48.8539083,\"longitude\":-2.1234568}\n");

  FlightEvent alarm;
  alarm.kind = EventKind::Alarm;
  // An empty journal time is still written, as an empty string.
  alarm.journal_time = "";
  alarm.source = "measure3";
  alarm.value = -12.5;
  alarm.detail = "a \"quoted\" \\ text\t\x01";
  EXPECT_EQ(written(alarm),
            "{\"journal_time\":\"\",\"event\":\"alarm\",\"source\":\"measure3\",\"value\":-12.5,"
            "\"detail\":\"a \\\"quoted\\\" \\\\ text\\u0009\\u0001\"}\n");
}

TEST(EventsCommandLine, OptionsThatDoNotGoTogether) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // In the last case --alarms ends the line without its file, so the complaint is about the
  // missing value.
  for (const Case& c : std::vector<Case>{
           {{"--events", "--format", "csv"}, "vorn-decode: --summary, --events and --format do not go together (see --help)\n"},
           {{"--alarms", "x.ini"}, "vorn-decode: --alarms goes with --events (see --help)\n"},
           {{"--events", "--alarms"}, "vorn-decode: --alarms: 1 required TEXT missing (see --help)\n"},
       }) {
    std::ostringstream out, err;
    EXPECT_EQ(run(c.args, out, err), 2) << c.error;
    EXPECT_EQ(err.str(), c.error);
    EXPECT_EQ(out.str(), "");
  }
}

}  // namespace
}  // namespace vorn::decode
