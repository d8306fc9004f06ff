// Alarms on values: the limits read from settings (and the errors that name
// the key), one alarm an episode with a dead band before it clears, the
// sound repeated every minute until acknowledged, a fresh start at each
// session; values from the telemetry's measures and from the GGA fixes.
#include "station/value_alarms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "station/station_core.h"
#include "tests/support/case_print.h"
#include "text/number_text.h"

namespace vorn::station {
namespace {

using namespace std::chrono_literals;

// A GGA fix at 10:15:<second> UTC with the given altitude, with its checksum.
std::string gga(int second, double altitude) {
  // The body stands without its '$' and '*', since the checksum is the XOR of the characters
  // between those two.
  char body[128];
  std::snprintf(body, sizeof body, "GPGGA,1015%02d.00,4851.2345,N,00221.5678,E,1,08,1.1,%.1f,M,47.3,M,,", second,
                altitude);
  unsigned char sum = 0;
  for (const char* c = body; *c != 0; ++c) sum ^= static_cast<unsigned char>(*c);
  char line[160];
  std::snprintf(line, sizeof line, "$%s*%02X", body, sum);
  return line;
}

// The journal's stamp is one hour ahead of the UTC time inside the fix, so the times expected in
// events show which of the two was used. The second must stay below 60.
std::string stamp(int second) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "11:15:%02d", second);
  return buf;
}

// Eight hexadecimal words follow the A1; the tests below take measure1 from the first, 800, and
// measure8 from the last, BD9.
const std::string kTelemetry = "{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK";

// Flattens each event to "time name source value", so that a whole run is compared as a list of
// strings. The detail goes to a second list at the same index.
class EventLog : public EventSink {
 public:
  void event(const FlightEvent& e) override {
    char v[32] = "";
    // An event without a value leaves v empty and its line ends at the source. %g keeps six
    // significant digits, enough for 1000.1.
    if (e.value) std::snprintf(v, sizeof v, " %g", *e.value);
    lines.push_back(e.journal_time + " " + std::string(event_name(e.kind)) + " " + e.source + v);
    details.push_back(e.detail);
  }
  std::vector<std::string> lines, details;
};

AlarmLimits limits_of(const std::map<std::string, std::string>& pairs) {
  const AlarmSettings s = alarm_settings_from(pairs);
  // EXPECT rather than ASSERT, since gtest's ASSERT can't be used in a function that returns a
  // value: after a refusal the test goes on with the limits it got.
  EXPECT_TRUE(s.ok()) << s.error;
  return s.limits;
}

// The altitudes are fed in order, so the index of an altitude is the second in its event's stamp:
// the third value, at index 2, alarms at 11:15:02.
struct DeadBandCase {
  const char* name;
  std::map<std::string, std::string> settings;
  std::vector<double> altitudes;  // one fix a second from 11:15:00
  std::vector<std::string> events;
  bool active_at_end;
};

void PrintTo(const DeadBandCase& c, std::ostream* os) {
  vorn::testing::CasePrint p(os, c.name);
  p("altitudes", c.altitudes)("events", c.events)("active_at_end", c.active_at_end);
}

class AlarmEpisodes : public ::testing::TestWithParam<DeadBandCase> {};

TEST_P(AlarmEpisodes, OneAlarmAnEpisodeClearedPastTheDeadBand) {
  const DeadBandCase& c = GetParam();
  EventLog log;
  ValueAlarms alarms(log, limits_of(c.settings));
  StationCore core;
  // Subscribed before the replay starts, so that the alarms hear the start of the session as well
  // as its lines.
  core.subscribe(alarms);
  core.replay_started();
  for (std::size_t i = 0; i < c.altitudes.size(); ++i) {
    const int s = static_cast<int>(i);
    core.line_replayed(stamp(s) + " " + gga(s, c.altitudes[i]));
  }
  EXPECT_EQ(log.lines, c.events);
  // The status of the one key and the summary over the keys must agree, as these cases set limits
  // on altitude alone. An unknown key name would make value() throw and fail the test.
  EXPECT_EQ(alarms.status(alarm_key_index("altitude_m").value()).active, c.active_at_end);
  EXPECT_EQ(alarms.any_active(), c.active_at_end);
}

// In the first case 1000 is still within the limit and 1000.1 starts the alarm. 980.1 doesn't end
// it, 980 does (1000 - 20), so 1002 is a second episode. The minimum mirrors this: with 100 and a
// band of 5, 104.9 keeps the alarm and 105 ends it. With a band of 0, coming back to the limit
// itself is enough.
INSTANTIATE_TEST_SUITE_P(
    Altitudes, AlarmEpisodes,
    ::testing::Values(
        // A lone maximum of 1000 m: the dead band is 2 % of it, 20 m.
        DeadBandCase{"above_the_maximum",
                     {{"altitude_m_max", "1000"}},
                     {990, 1000, 1000.1, 1005, 999, 985, 1010, 980.1, 980, 1002},
                     {"11:15:02 alarm altitude_m 1000.1", "11:15:09 alarm altitude_m 1002"},
                     true},
        // Hovering at the limit gives one alarm, not one a fix.
        DeadBandCase{"hovering_at_the_limit",
                     {{"altitude_m_min", "0"}, {"altitude_m_max", "1000"}},
                     {999, 1001, 999, 1001, 999, 1001, 995},
                     {"11:15:01 alarm altitude_m 1001"},
                     true},
        DeadBandCase{"below_the_minimum_explicit_band",
                     {{"altitude_m_min", "100"}, {"altitude_m_deadband", "5"}},
                     {120, 99.9, 103, 104.9, 105, 99, 100},
                     {"11:15:01 alarm altitude_m 99.9", "11:15:05 alarm altitude_m 99"},
                     true},
        DeadBandCase{"no_dead_band",
                     {{"altitude_m_max", "10"}, {"altitude_m_deadband", "0"}},
                     {11, 10, 11, 9},
                     {"11:15:00 alarm altitude_m 11", "11:15:02 alarm altitude_m 11"},
                     false},
        // From below the minimum to above the maximum: the same episode.
        DeadBandCase{"from_below_to_above",
                     {{"altitude_m_min", "0"}, {"altitude_m_max", "100"}},
                     {-5, 150, 97.9, 50},
                     {"11:15:00 alarm altitude_m -5"},
                     false},
        DeadBandCase{"within_range", {{"altitude_m_min", "-50"}, {"altitude_m_max", "100"}}, {-50, 0, 100}, {},
                     false}),
    [](const ::testing::TestParamInfo<DeadBandCase>& i) { return std::string(i.param.name); });

// The telemetry's physical values feed measure1..measure8, the fixes'
// vertical speed feeds vertical_speed_m_s; no limit, no alarm.
TEST(AlarmSources, MeasuresAndVerticalSpeed) {
  EventLog log;
  // Four limits but three alarms expected: measure2 has a minimum its value doesn't go below,
  // which shows that a limit being set is not enough.
  ValueAlarms alarms(log, limits_of({{"measure1_max", "3000"}, {"measure8_max", "50000"},
                                     {"measure2_min", "-1000"}, {"vertical_speed_m_s_max", "8"}}));
  StationCore core;
  core.subscribe(alarms);
  core.replay_started();
  core.line_replayed("11:15:00 " + kTelemetry);
  core.line_replayed("11:15:00 " + gga(0, 100));
  core.line_replayed("11:15:01 " + gga(1, 105));   // 5 m/s
  core.line_replayed("11:15:02 " + gga(2, 115));   // 10 m/s
  // ASSERT, because the lines and details are indexed below and a shorter list would be read past
  // its end.
  ASSERT_EQ(log.lines.size(), 3u);
  char m1[64], m8[64];
  // The expected value comes from measure_value, so this test checks the path from telemetry word
  // to alarm and not the conversion's own numbers.
  std::snprintf(m1, sizeof m1, "11:15:00 alarm measure1 %g", measure_value(1, 0x800));
  std::snprintf(m8, sizeof m8, "11:15:00 alarm measure8 %g", measure_value(8, 0xBD9));
  EXPECT_EQ(log.lines[0], m1);
  EXPECT_EQ(log.lines[1], m8);
  // The first 34 characters run up to the space before the value. The computed speed is left out
  // of the text and only checked to be over the limit of 8.
  EXPECT_EQ(log.lines[2].substr(0, 34), "11:15:02 alarm vertical_speed_m_s ");
  // Indexes 0 to 7 are measure1 to measure8, 8 is the altitude and 9 the vertical speed.
  EXPECT_GT(alarms.status(9).value, 8);
  EXPECT_EQ(log.details[0], "measure1 : " + vcl::general_text(measure_value(1, 0x800), 10) +
                                " au-dessus du maximum 3000");
  EXPECT_NE(log.details[1].find(" au-dessus du maximum 50000"), std::string::npos) << log.details[1];
  EXPECT_FALSE(alarms.status(alarm_key_index("measure2").value()).active);
}

// The sound: at once, then every minute while unacknowledged and active.
TEST(AlarmSound, RepeatsEveryMinuteUntilAcknowledged) {
  EventLog log;
  ValueAlarms alarms(log, limits_of({{"altitude_m_max", "1000"}}));
  StationCore core;
  core.subscribe(alarms);
  core.replay_started();
  // The time is handed to needs_sound, so minutes pass here without waiting; only the differences
  // from t0 matter.
  const Clock::time_point t0 = Clock::time_point(100h);
  EXPECT_FALSE(alarms.needs_sound(t0)) << "no alarm";
  core.line_replayed("11:15:00 " + gga(0, 1200));
  // A true answer also counts as the sound being made, which is why the same question one second
  // later is answered false. The minute runs from that answer, not from the alarm: after t0 + 1s
  // the next is due at t0 + 61s, and 60s is still too early.
  EXPECT_TRUE(alarms.needs_sound(t0 + 1s));
  EXPECT_FALSE(alarms.needs_sound(t0 + 2s));
  EXPECT_FALSE(alarms.needs_sound(t0 + 60s));
  EXPECT_TRUE(alarms.needs_sound(t0 + 61s));
  EXPECT_FALSE(alarms.needs_sound(t0 + 62s));
  alarms.acknowledge();
  EXPECT_TRUE(alarms.status(8).acknowledged);
  // 139 s after the last sound a repeat would be due, so only the acknowledgement keeps it quiet.
  EXPECT_FALSE(alarms.needs_sound(t0 + 200s));
  core.line_replayed("11:15:01 " + gga(1, 1300));  // the same episode: still acknowledged
  EXPECT_FALSE(alarms.needs_sound(t0 + 300s));
  // 900 is below 1000 - 20, so the episode ends and its acknowledgement with it. A value such as
  // 990 would leave the old episode, still acknowledged, in course.
  core.line_replayed("11:15:02 " + gga(2, 900));
  core.line_replayed("11:15:03 " + gga(3, 1100));  // a new episode sounds again, at once
  EXPECT_FALSE(alarms.status(8).acknowledged);
  EXPECT_TRUE(alarms.needs_sound(t0 + 301s));
  core.line_replayed("11:15:04 " + gga(4, 500));  // back in range: no more sound
  EXPECT_FALSE(alarms.needs_sound(t0 + 400s));
  // One event for each of the two episodes: neither the higher value 1300 nor the returns to range
  // add one.
  EXPECT_EQ(log.lines.size(), 2u);
}

// A connection or a replay starts afresh: an alarm in course ends, the same
// value then starts a new one.
TEST(AlarmSession, EachSessionStartsAfresh) {
  EventLog log;
  ValueAlarms alarms(log, limits_of({{"altitude_m_max", "1000"}}));
  StationCore core;
  core.subscribe(alarms);
  core.replay_started();
  core.line_replayed("11:15:00 " + gga(0, 1200));
  // Opened without any value back in range, so the alarm can only have ended through the new
  // session.
  core.connection_opened();
  EXPECT_FALSE(alarms.any_active());
  EXPECT_FALSE(alarms.needs_sound(Clock::time_point(1h)));
  std::string line = gga(1, 1200);
  // A received line comes with its time apart, where a replayed one carries the stamp at its head.
  // The second event must bear 12:00:00.
  core.line_received(line, "12:00:00");
  EXPECT_EQ(log.lines, (std::vector<std::string>{"11:15:00 alarm altitude_m 1200", "12:00:00 alarm altitude_m 1200"}));
}

struct SettingsCase {
  const char* name;
  std::map<std::string, std::string> pairs;
  std::string error;  // empty: accepted
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("error", c.error);
}

class AlarmSettingsErrors : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(AlarmSettingsErrors, ABadSettingNamesItsKey) {
  const SettingsCase& c = GetParam();
  const AlarmSettings s = alarm_settings_from(c.pairs);
  EXPECT_EQ(s.error, c.error);
  // A refusal is all or nothing: a caller that overlooks the error finds no limits set, not half
  // of them.
  if (!c.error.empty()) {
    for (const AlarmLimit& l : s.limits) EXPECT_FALSE(l.set()) << "a bad file sets no alarm";
  }
}

// The whole message is compared, so a change of wording has to be made here too. Numbers are plain
// decimals: a sign and blanks around them pass, while "1e3" and "inf", which strtod would take,
// are refused. A minimum equal to the maximum is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Pairs, AlarmSettingsErrors,
    ::testing::Values(
        SettingsCase{"numbers_with_blanks_and_signs",
                     {{"measure3_max", " 45.5 "}, {"measure3_min", "+5"}, {"vertical_speed_m_s_min", "-25"},
                      {"measure3_deadband", "0"}},
                     ""},
        SettingsCase{"not_a_number", {{"measure3_max", "abc"}}, "measure3_max: 'abc' is not a number"},
        SettingsCase{"decimal_comma", {{"altitude_m_max", "1,5"}}, "altitude_m_max: '1,5' is not a number"},
        SettingsCase{"empty_value", {{"measure1_min", ""}}, "measure1_min: '' is not a number"},
        SettingsCase{"exponent", {{"measure1_min", "1e3"}}, "measure1_min: '1e3' is not a number"},
        SettingsCase{"not_finite", {{"measure1_min", "inf"}}, "measure1_min: 'inf' is not a number"},
        SettingsCase{"unknown_measure", {{"measure9_max", "1"}},
                     "measure9_max: not an alarm setting (measure1..measure8, altitude_m, vertical_speed_m_s, each "
                     "with _min, _max or _deadband)"},
        SettingsCase{"unknown_suffix", {{"measure1_maximum", "1"}},
                     "measure1_maximum: not an alarm setting (measure1..measure8, altitude_m, vertical_speed_m_s, "
                     "each with _min, _max or _deadband)"},
        SettingsCase{"min_not_below_max", {{"measure1_min", "5"}, {"measure1_max", "5"}},
                     "measure1_min: 5 is not below measure1_max 5"},
        SettingsCase{"negative_dead_band", {{"measure1_max", "5"}, {"measure1_deadband", "-1"}},
                     "measure1_deadband: a dead band is not negative ('-1')"},
        SettingsCase{"dead_band_alone", {{"measure2_deadband", "1"}},
                     "measure2_deadband: no measure2_min or measure2_max"}),
    [](const ::testing::TestParamInfo<SettingsCase>& i) { return std::string(i.param.name); });

TEST(AlarmSettingsIni, ReadsTheAlarmsGroupOnly) {
  // The bad values under [ports] and [other] are traps: reading either group would give an error
  // or a limit that the checks below exclude. Line ends are mixed on purpose, CR LF and LF alone.
  const AlarmSettings s = alarm_settings_from_ini(
      "[ports]\nCOM1=/dev/ttyUSB0\nmeasure1_max=nonsense\n\n[alarms]\r\n; comment\n# comment\n"
      "measure1_max = 3000\r\naltitude_m_min=-10\n[other]\naltitude_m_max=x\n");
  ASSERT_TRUE(s.ok()) << s.error;
  EXPECT_EQ(s.limits[0].max, 3000);
  EXPECT_FALSE(s.limits[0].min);
  EXPECT_EQ(s.limits[8].min, -10);
  EXPECT_FALSE(s.limits[8].max);
  // 2 % of the size of the lone limit, whatever its sign: 0.2 for -10 and 60 for 3000. The
  // comparison allows for rounding.
  EXPECT_DOUBLE_EQ(s.limits[8].dead_band(), 0.2);
  EXPECT_DOUBLE_EQ(s.limits[0].dead_band(), 60);

  // A file without an [alarms] group is not an error.
  EXPECT_TRUE(alarm_settings_from_ini("[ports]\nCOM1=/dev/ttyS0\n").ok());
  // As in every settings file: of a key given twice the last counts, a line
  // without '=' is skipped, a comment may follow a value.
  EXPECT_EQ(alarm_settings_from_ini("[alarms]\nmeasure1_max=1\nmeasure1_max=2\n").limits[0].max, 2);
  EXPECT_EQ(alarm_settings_from_ini("[alarms]\nmeasure1_max=1\nmeasure1_max\n").limits[0].max, 1);
  EXPECT_EQ(alarm_settings_from_ini("[alarms]\nmeasure3_max=45            ; measure1 ... measure8\n").limits[2].max, 45);
}

}  // namespace
}  // namespace vorn::station
